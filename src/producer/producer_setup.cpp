#include "producer/producer_setup.h"

#include "engine/event_log.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "producer/asset_library.h"
#include "producer/producer_briefing.h"
#include "producer/skill_file.h"

#include <filesystem>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace larkspan::producerSetup {

namespace {

const QString folderName = QStringLiteral("Larkspan Producer");

// Replaces every {name} of the template in one pass, so a value that itself holds "{host}"
// (a phrase, say) is written as it is.
QString fillTemplate(const QString& tmpl, const QMap<QString, QString>& values)
{
    QString out;
    qsizetype at = 0;
    while (at < tmpl.size()) {
        const qsizetype open = tmpl.indexOf(u'{', at);
        if (open < 0)
            break;
        const qsizetype close = tmpl.indexOf(u'}', open);
        if (close < 0)
            break;
        const QString name = tmpl.mid(open + 1, close - open - 1);
        if (!values.contains(name)) {
            out += tmpl.mid(at, open + 1 - at);
            at = open + 1;
            continue;
        }
        out += tmpl.mid(at, open - at) + values.value(name);
        at = close + 1;
    }
    out += tmpl.mid(at);
    return out;
}

// Anything at all, a dangling link included: the host's own files are never replaced.
bool somethingExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Written to a temporary file that then replaces the target, so the agent, reading from its
// own process, never sees half a file. Answers the reason on failure, empty on success.
QString writeWhole(const QString& path, const QString& contents)
{
    // Every byte on the disk before it replaces the old file (a full disk leaves the old one).
    return files::replaceWhole(path, contents.toUtf8()).value_or(QString());
}

// An id names two files in the skills folder, so it must be one plain name there: a path or a
// dot name would write elsewhere, and an empty one would make a hidden file.
bool isPlainFileName(const QString& id)
{
    return !id.isEmpty() && id != u"." && id != u".." && !id.contains(u'/') && !id.contains(QChar(0));
}

QString cleanedFirst(const QStringList& phrases)
{
    return phrases.isEmpty() ? QString() : phrases.first();
}

class Writer {
public:
    explicit Writer(GenerateResult& result)
        : result_(result)
    {
    }

    bool write(const QString& relative, const QString& contents)
    {
        const QString reason = writeWhole(folderPath() + u'/' + relative, contents);
        if (!reason.isEmpty()) {
            result_.error = QStringLiteral("The file “") + relative
                + QStringLiteral("” couldn't be saved in the folder “") + folderName + QStringLiteral("” (")
                + reason + QStringLiteral(").");
            return false;
        }
        result_.written.append(relative);
        return true;
    }

    // Only when nothing is there yet; true when nothing failed.
    bool create(const QString& relative, const QString& contents)
    {
        if (somethingExists(folderPath() + u'/' + relative))
            return true;
        return write(relative, contents);
    }

private:
    GenerateResult& result_;
};

} // namespace

QString folderPath()
{
    return paths::home() + u'/' + folderName;
}

void ensureFolder()
{
    QDir().mkpath(folderPath());
}

QString mcpServerPath()
{
    return paths::executableDir() + QStringLiteral("/larkspan-mcp");
}

QString shellQuoted(const QString& value)
{
    QString quoted = value;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString mcpRegisterCommand(const QString& serverPath)
{
    return QStringLiteral("claude mcp add --scope user larkspan -- ") + shellQuoted(serverPath);
}

QString briefingText(const QString& host, const QString& meetingType, const QStringList& skillLines)
{
    return fillTemplate(briefingTemplate(),
        {
            { "host", host },
            { "meetingtype", text::lower(meetingType) },
            { "skill lines",
                skillLines.isEmpty() ? QStringLiteral("(no skills enabled yet)") : skillLines.join(u'\n') },
        });
}

QString teachText(const QString& title)
{
    return QStringLiteral("# Your notes for ") + title
        + QStringLiteral("\n\nAnything you write here overrides the skill file — style notes,\n"
                         "corrections, links. Larkspan never rewrites this file.");
}

QString workshopText(const QString& meetingType)
{
    return QStringLiteral("# Current ") + text::lower(meetingType)
        + QStringLiteral("\n\nUpdate before each session — the producer checks here first.\n\n"
                         "- Title:\n"
                         "- Worksheet link:\n"
                         "- Signup / next-step link:\n"
                         "- Anything else to have on hand:");
}

QString readmeText()
{
    return QStringLiteral("# Larkspan Producer folder\n\n"
                          "Written by Larkspan → Settings → AI Producer. Setup, teaching, and\n"
                          "practice all happen in the app — this folder is what your AI reads.\n\n"
                          "- CLAUDE.md — the briefing (regenerated on every save)\n"
                          "- skills/<name>.md — procedures (regenerated on every save)\n"
                          "- skills/<name>.teach.md — YOUR notes; Larkspan never rewrites these\n"
                          "- current-workshop.md — today's links; update before each session");
}

GenerateResult generate(const QList<SkillConfig>& configs, const QString& hostName,
    const QString& meetingType, const QList<Asset>& assets)
{
    GenerateResult result;
    const QString skillsFolder = folderPath() + QStringLiteral("/skills");
    std::error_code error;
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(skillsFolder).toStdString()), error);
    if (error) {
        result.error = QStringLiteral("The folder “") + skillsFolder
            + QStringLiteral("” couldn't be created (") + QString::fromLocal8Bit(error.message())
            + QStringLiteral(").");
        return result;
    }

    // Not trimmed: a name of spaces is the host's choice.
    const QString host = hostName.isEmpty() ? QStringLiteral("the host") : hostName;
    Writer writer(result);
    QStringList skillLines;
    for (const auto& config : configs) {
        if (!config.enabled)
            continue;
        if (!isPlainFileName(config.id)) {
            eventLog::log(QStringLiteral("producer"), QStringLiteral("WARN"), 0,
                QStringLiteral("skipped the skill “") + config.title + QStringLiteral("”: its id “")
                    + config.id + QStringLiteral("” isn't a plain file name"));
            continue;
        }
        QStringList phrases;
        for (const QString& trigger : config.triggers) {
            const QString phrase = text::trimSpacesTabs(trigger);
            if (!phrase.isEmpty())
                phrases.append(phrase);
        }
        if (phrases.isEmpty()) {
            result.skippedNoTriggers.append(config.title);
            continue;
        }
        SkillConfig cleaned = config;
        cleaned.triggers = phrases;
        if (!writer.write("skills/" + config.id + ".md", skillFile::render(cleaned, host)))
            return result;
        if (!writer.create("skills/" + config.id + ".teach.md", teachText(config.title)))
            return result;
        skillLines.append(
            QStringLiteral("- ") + config.id + QStringLiteral(" — \"") + cleanedFirst(phrases) + u'"');
    }

    if (!writer.write("CLAUDE.md", briefingText(host, meetingType, skillLines))
        || !writer.write("library.md", assetLibrary::render(assets))
        || !writer.create("current-workshop.md", workshopText(meetingType)))
        return result;
    // Rewritten every time, but not one of the files the host is told about.
    const QString reason = writeWhole(folderPath() + QStringLiteral("/README.md"), readmeText());
    if (!reason.isEmpty())
        result.error = QStringLiteral("The file “README.md” couldn't be saved in the folder “") + folderName
            + QStringLiteral("” (") + reason + QStringLiteral(").");
    return result;
}

std::optional<QString> writeLibrary(const QList<Asset>& assets)
{
    if (!somethingExists(folderPath()))
        return std::nullopt;
    const QString reason
        = writeWhole(folderPath() + QStringLiteral("/library.md"), assetLibrary::render(assets));
    if (reason.isEmpty())
        return std::nullopt;
    return QStringLiteral("The file “library.md” couldn't be saved in the folder “") + folderName
        + QStringLiteral("” (") + reason
        + QStringLiteral("), so the AI producer doesn't see your latest vault")
        + files::saveAdvice(reason, folderPath()) + u'.';
}

} // namespace larkspan::producerSetup
