// presets.json changed from outside while the running application saves what an agent adds: an
// editor saving the version it opened long ago, a sync tool renaming the other machine's older
// version over the file. Every item the agent was told was added stays, and the outside change
// is taken in beside them.
#include "running_app.h"

#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <QThread>
#include <thread>

using namespace larkspan::testing;

namespace {

QString dataFolder()
{
    return currentHome().dataHome() + "/Larkspan";
}

QString presetsPath()
{
    return dataFolder() + "/presets.json";
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An agent's vault_add of one item, as the endpoint answers it.
QByteArray addItem(quint16 port, int n)
{
    const QJsonObject item { { "title", QString("Item %1").arg(n) },
        { "url", QString("https://example.org/item-%1").arg(n) } };
    return httpCall(port, "POST", "/vault",
        QJsonDocument(QJsonObject { { "items", QJsonArray { item } } }).toJson(QJsonDocument::Compact))
        .value_or("(no reply)");
}

// `bytes` (presets.json as another program holds it) with one more message.
QByteArray withMessage(const QByteArray& bytes, const QString& id)
{
    QJsonObject document = QJsonDocument::fromJson(bytes).object();
    QJsonArray presets = document.value("presets").toArray();
    presets.append(QJsonObject { { "id", id }, { "label", id }, { "text", "written outside: " + id } });
    document.insert("presets", presets);
    return QJsonDocument(document).toJson();
}

// The titles of the vault as the endpoint lists it, and as presets.json holds it.
QStringList titles(const QJsonArray& items)
{
    QStringList out;
    for (const QJsonValue& item : items)
        out << item.toObject().value("title").toString();
    return out;
}
QStringList vaultTitles(quint16 port)
{
    return titles(QJsonDocument::fromJson(httpCall(port, "GET", "/vault").value_or("{}"))
                      .object()
                      .value("items")
                      .toArray());
}
QStringList fileTitles()
{
    return titles(QJsonDocument::fromJson(readAll(presetsPath()))
                      .object()
                      .value("settings")
                      .toObject()
                      .value("producerAssets")
                      .toArray());
}

bool listsMessage(quint16 port, const QString& id)
{
    return httpCall(port, "GET", "/presets").value_or("").contains(("\"id\":\"" + id + "\"").toUtf8());
}

QStringList itemTitles(int from, int to)
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << QString("Item %1").arg(n);
    return out;
}

} // namespace

TEST(OutsideVersions, WhatAnAgentAddedStaysWhenAnEditorAndASyncToolWriteOlderVersions)
{
    seedPresets(false);
    RunningApp app(appEnvironment(false));
    ASSERT_TRUE(app.answers()) << app.output().constData();
    const quint16 port = app.port();

    // The host opens presets.json in an editor; the agent adds twenty items, each answered added.
    const QByteArray opened = readAll(presetsPath());
    for (int n = 1; n <= 20; ++n) {
        const QByteArray answer = addItem(port, n);
        ASSERT_TRUE(answer.contains("\"added\":1")) << answer.constData();
        QThread::msleep(30);
    }
    // The host saves a new message in the editor, over the file in place, as an editor does.
    {
        QFile file(presetsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(withMessage(opened, "editor"));
    }
    ASSERT_TRUE(pollUntil([&] { return listsMessage(port, "editor"); })) << app.output().constData();
    EXPECT_EQ(vaultTitles(port), itemTitles(1, 20));
    ASSERT_TRUE(pollUntil([&] { return fileTitles() == itemTitles(1, 20); }))
        << readAll(presetsPath()).constData();
    const QByteArray log = readAll(dataFolder() + "/larkspan.log");
    EXPECT_TRUE(
        log.contains(QString::fromUtf8("WARN\t0\tpresets.json changed outside Larkspan — kept vault item "
                                       "“Item 1”, vault item “Item 2”")
                         .toUtf8()))
        << log.constData();
    const QStringList outside = QDir(dataFolder()).entryList({ "presets.json.outside-*" });
    ASSERT_EQ(outside.size(), 1);
    EXPECT_EQ(readAll(dataFolder() + "/" + outside[0]), withMessage(opened, "editor"));

    // A sync tool brings the other machine's version, made while the agent had added five more,
    // and renames it over the file while the agent goes on adding.
    std::atomic<int> answered = 20;
    std::atomic<bool> failed = false;
    std::thread agent([&] {
        for (int n = 21; n <= 40; ++n) {
            if (!addItem(port, n).contains("\"added\":1"))
                failed = true;
            answered = n;
            QThread::msleep(20);
        }
    });
    QByteArray otherMachine;
    ASSERT_TRUE(pollUntil([&] { return answered >= 25; }));
    otherMachine = withMessage(readAll(presetsPath()), "other-machine");
    ASSERT_TRUE(pollUntil([&] { return answered >= 32; }));
    {
        QFile temporary(dataFolder() + "/.presets.json.sync-tmp");
        ASSERT_TRUE(temporary.open(QIODevice::WriteOnly));
        temporary.write(otherMachine);
    }
    ASSERT_EQ(::rename(QFile::encodeName(dataFolder() + "/.presets.json.sync-tmp").constData(),
                  QFile::encodeName(presetsPath()).constData()),
        0);
    agent.join();
    EXPECT_FALSE(failed);
    ASSERT_TRUE(pollUntil([&] { return listsMessage(port, "other-machine"); })) << app.output().constData();
    EXPECT_TRUE(listsMessage(port, "editor"));
    EXPECT_EQ(vaultTitles(port), itemTitles(1, 40));
    EXPECT_TRUE(pollUntil([&] { return fileTitles() == itemTitles(1, 40); }))
        << readAll(presetsPath()).constData();
    std::printf("[seen] %lld outside copies kept beside presets.json\n",
        qlonglong(QDir(dataFolder()).entryList({ "presets.json.outside-*" }).size()));
    quitWithSigterm(app.process(), 8000);
}
