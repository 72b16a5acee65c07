/*
 * Runs two writers against one presets.json and then accounts for each change. runPresetsRace
 * starts the application on a prepared document; in each round a second thread plays the other
 * program through otherProgramAdds while the calling thread posts a vault item, and both end
 * before the next round. The two sides meet in the file alone, with no lock between them.
 * Judgement waits until the application has been told to quit: changes reported as made are
 * searched for by a string unique to their round, first in presets.json, then in the copies named
 * in the log.
 */
#include "presets_race_fixture.h"

#include "app_fixture.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <random>
#include <signal.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#ifndef RENAME_EXCHANGE
// Headers of older C libraries lack this flag. The value is the kernel's own, which the raw
// renameat2 call below needs.
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace larkspan::testing {

namespace {

QString folder()
{
    return currentHome().dataHome() + QStringLiteral("/Larkspan");
}

QString presetsPath()
{
    return folder() + QStringLiteral("/presets.json");
}

// A file that cannot be opened gives the same empty result as an empty file, so callers cannot
// tell the two apart.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A single write may take fewer bytes than asked, so this continues from where the last one
// stopped. On false, part of the data may already be in the file.
bool writeAll(int fd, const char* at, qint64 size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, at, size_t(size));
        if (wrote <= 0)
            return false;
        at += wrote;
        size -= wrote;
    }
    return true;
}

// The other program: reads the file, adds its message, and writes only when a last look shows
// the file as it read it (else it starts again) — as careful as a program can be without a lock.
// Rewriting in place, the gap between that look and its open remains its own.
// Answers whether its change was written.
bool otherProgramAdds(int round, bool inPlace, int pauseMs, int pieceBytes, bool oneDescriptor)
{
    const QString path = presetsPath();
    const QString id = QStringLiteral("A%1").arg(round);
    // An unreadable document costs an attempt and 5 ms, so a file that stays unreadable is given
    // up after about a second. A file that changed under the check is retried at once.
    for (int attempt = 0; attempt < 200; ++attempt) {
        int held = -1;
        QByteArray seen;
        if (oneDescriptor) {
            held = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
            QFile reader;
            // The QFile goes away at the end of this block; without DontCloseHandle it would take
            // the descriptor with it, which the rewrite below still needs.
            if (held >= 0 && reader.open(held, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                seen = reader.readAll();
        } else {
            seen = readBytes(path);
        }
        const auto closeHeld = [&] {
            if (held >= 0)
                ::close(held);
        };
        QJsonParseError error {};
        QJsonDocument document = QJsonDocument::fromJson(seen, &error);
        // An empty or half-written file ends up here too, so the other program never builds its
        // change on a partial document.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            closeHeld();
            sleepMs(5); // someone is writing it: look again
            continue;
        }
        QJsonObject root = document.object();
        QJsonArray presets = root.value(QStringLiteral("presets")).toArray();
        presets.append(QJsonObject { { QStringLiteral("id"), id },
            { QStringLiteral("label"), QStringLiteral("From the other program") },
            { QStringLiteral("text"),
                QStringLiteral("Written by the other program in round %1").arg(round) } });
        root.insert(QStringLiteral("presets"), presets);
        const QByteArray bytes = QJsonDocument(root).toJson();
        const QByteArray path8 = QFile::encodeName(path);
        // Renaming needs no held descriptor. The new content is completed under a temporary name
        // in the same folder, hence on the same file system, so a reader of presets.json never
        // meets it half written.
        if (!inPlace) {
            closeHeld();
            const QByteArray temporary = path8 + ".other-tmp";
            const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || !writeAll(fd, bytes.constData(), bytes.size())) {
                if (fd >= 0)
                    ::close(fd);
                return false;
            }
            ::close(fd);
            if (readBytes(path) != seen) {
                ::unlink(temporary.constData());
                continue;
            }
            // As careful as Larkspan: the new file takes the name in one exchange, and should the
            // file it displaced not be the one checked, that goes back and the round starts again.
            if (::syscall(SYS_renameat2, AT_FDCWD, temporary.constData(), AT_FDCWD, path8.constData(),
                    RENAME_EXCHANGE)
                != 0)
                return ::rename(temporary.constData(), path8.constData()) == 0;
            // After the exchange the temporary name holds whatever was displaced. If S was read
            // and the application saved T after the check, T is found here instead of S; the
            // second exchange puts T back and this side's version is deleted.
            if (readBytes(QFile::decodeName(temporary)) == seen) {
                ::unlink(temporary.constData());
                return true;
            }
            ::syscall(
                SYS_renameat2, AT_FDCWD, temporary.constData(), AT_FDCWD, path8.constData(), RENAME_EXCHANGE);
            ::unlink(temporary.constData());
            continue;
        }
        if (readBytes(path) != seen) {
            closeHeld();
            continue;
        }
        // Opening anew empties the file at once, whereas a held descriptor leaves the old content
        // in place until the ftruncate after the pause.
        const int fd = held >= 0 ? held : ::open(path8.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return false;
        // Holding it open, it works a moment on what it read before it writes.
        if (held >= 0)
            sleepMs(pauseMs);
        // Reading left the offset at the end of the old content. Without the seek, writing would
        // begin there and leave a gap of zero bytes in front.
        if (held >= 0 && (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)) {
            ::close(fd);
            return false;
        }
        // A slow writer: half the file, a pause, the rest — each part in pieces, should it write so.
        const qint64 half = bytes.size() / 2;
        // Writes the bytes from `from` up to but not including `to`. With pieces of 4096, a half
        // of 10000 bytes goes out as 4096, 4096 and 1808; with 0 it goes out in one step.
        const auto part = [&](qint64 from, qint64 to) {
            const qint64 step = pieceBytes > 0 ? pieceBytes : to - from;
            for (qint64 at = from; at < to; at += step) {
                if (!writeAll(fd, bytes.constData() + at, qMin(step, to - at)))
                    return false;
            }
            return true;
        };
        // During the pause between the halves, a reader finds JSON that breaks off in the middle.
        bool ok = part(0, half);
        sleepMs(pauseMs);
        ok = ok && part(half, bytes.size());
        ::close(fd);
        return ok;
    }
    return false;
}

QString vaultUrl(int round)
{
    return QStringLiteral("https://race.example/v%1").arg(round);
}

} // namespace

RaceOutcome runPresetsRace(const PresetsRace& race)
{
    RaceOutcome outcome;
    // The seed fixes the delays drawn for the rounds, but not how the threads and the application
    // interleave.
    std::mt19937 random(race.seed);
    std::uniform_int_distribution<int> offset(0, race.maxOffsetMs);
    std::uniform_int_distribution<int> pause(0, race.maxPauseMs);

    QString document = presetsDocument(true, false);
    if (race.fileKb > 0) {
        QJsonObject root = QJsonDocument::fromJson(document.toUtf8()).object();
        QJsonArray presets = root.value(QStringLiteral("presets")).toArray();
        // The filler is one byte per character in UTF-8, so a fileKb of 64 adds 65536 bytes of
        // text.
        presets.append(QJsonObject { { QStringLiteral("id"), QStringLiteral("long") },
            { QStringLiteral("label"), QStringLiteral("A long message") },
            { QStringLiteral("text"), QString(race.fileKb * 1024, u'x') } });
        root.insert(QStringLiteral("presets"), presets);
        document = QString::fromUtf8(QJsonDocument(root).toJson());
    }
    RunningApp app(document);
    if (!app.waitUntilAnswering()) {
        // With no application there was no race; counting all rounds as lost makes
        // expectNothingLost fail instead of passing on nothing.
        outcome.details << QStringLiteral("the application did not answer");
        outcome.lost = race.rounds;
        return outcome;
    }

    QList<bool> otherWrote;
    QList<bool> vaultAdded;
    for (int round = 0; round < race.rounds; ++round) {
        const int otherAt = offset(random);
        const int oursAt = offset(random);
        const int pauseMs = pause(random);
        bool wrote = false;
        std::thread other([&] {
            sleepMs(otherAt);
            wrote = otherProgramAdds(round, race.inPlace, pauseMs, race.pieceKb * 1024, race.oneDescriptor);
        });
        sleepMs(oursAt);
        const QByteArray reply = app.post(QStringLiteral("/vault"),
            QStringLiteral(R"({"items":[{"title":"V%1","url":"%2"}]})")
                .arg(round)
                .arg(vaultUrl(round))
                .toUtf8());
        // The join must come before `wrote` is read, as it is a plain bool set on the other
        // thread. It also keeps one round's writer out of the next.
        other.join();
        otherWrote << wrote;
        // An item not confirmed as added counts as refused and is not searched for later, so it
        // cannot count as lost too.
        const bool added = reply.contains("\"added\":1");
        vaultAdded << added;
        if (!added) {
            ++outcome.refused;
            outcome.details << QStringLiteral("round %1: POST /vault answered %2")
                                   .arg(round)
                                   .arg(QString::fromUtf8(reply));
        }
    }

    // Every look the application still owes (a read after a change, an unreadable version's second
    // look) comes within a second or so; the quit writes what memory still holds.
    QThread::msleep(2500);
    ::kill(pid_t(app.process().processId()), SIGTERM);
    app.process().waitForFinished(15000);

    const QString log = app.activityLog();
    QByteArray kept = readBytes(presetsPath());
    QList<QByteArray> copies;
    // Captures the name up to the next space or comma: "kept as old.json, then" gives "old.json".
    static const QRegularExpression named(QStringLiteral("\\tWARN\\t.*kept as ([^ ,]+)"));
    for (const QString& line : log.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = named.match(line);
        if (m.hasMatch()) {
            outcome.copies << m.captured(1);
            // A named copy that cannot be read is held as empty bytes, so it vouches for no
            // change.
            copies << readBytes(folder() + u'/' + m.captured(1));
        }
    }
    const auto inCopies = [&](const QByteArray& needle) {
        for (const QByteArray& copy : copies) {
            if (copy.contains(needle))
                return true;
        }
        return false;
    };

    outcome.rounds = race.rounds;
    for (int round = 0; round < race.rounds; ++round) {
        QStringList missing;
        bool aside = false;
        // The quotes keep rounds apart: "A1" in quotes does not match inside "A12". The closing
        // quote after the URL does the same for v1 and v12.
        const QByteArray message = QStringLiteral("\"A%1\"").arg(round).toUtf8();
        const QByteArray item = (vaultUrl(round) + u'"').toUtf8();
        if (otherWrote[round] && !kept.contains(message)) {
            if (inCopies(message))
                aside = true;
            else
                missing << QStringLiteral("message A%1").arg(round);
        }
        if (vaultAdded[round] && !kept.contains(item)) {
            if (inCopies(item))
                aside = true;
            else
                missing << QStringLiteral("vault item V%1").arg(round);
        }
        if (!otherWrote[round])
            outcome.details << QStringLiteral("round %1: the other program could not write").arg(round);
        // A round counts once, and a loss outweighs a copy: with the message in a copy and the
        // vault item nowhere, only `lost` goes up.
        if (!missing.isEmpty()) {
            ++outcome.lost;
            outcome.details
                << QStringLiteral("round %1: lost %2").arg(round).arg(missing.join(QStringLiteral(", ")));
        } else if (aside) {
            ++outcome.onlyInACopy;
            outcome.details << QStringLiteral("round %1: kept only in a copy beside presets.json").arg(round);
        }
    }
    return outcome;
}

RaceOutcome expectNothingLost(const PresetsRace& race, const char* how)
{
    const RaceOutcome outcome = runPresetsRace(race);
    std::printf(
        "%s: rounds lost %d of %d; kept only in a named copy %d; vault adds refused %d; copies named: %s\n",
        how, outcome.lost, outcome.rounds, outcome.onlyInACopy, outcome.refused,
        qPrintable(outcome.copies.join(u' ')));
    // EXPECT rather than ASSERT, so both counts are reported and the caller still gets the
    // outcome.
    EXPECT_EQ(outcome.lost, 0) << outcome.details.join(u'\n').toStdString();
    EXPECT_EQ(outcome.refused, 0) << outcome.details.join(u'\n').toStdString();
    return outcome;
}

} // namespace larkspan::testing
