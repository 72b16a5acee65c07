#pragma once

#include <optional>
#include <QDateTime>
#include <QString>

namespace larkspan {

// What a staged reply is: words for the host to post, or a note that is never posted.
enum class StagedKind { draft, blocker };

namespace stagedKind {
QString rawValue(StagedKind kind);
// Exactly "draft" or "blocker", case-sensitive; anything else is none.
std::optional<StagedKind> fromRawValue(const QString& raw);
} // namespace stagedKind

// One reply waiting for the host.
struct StagedMessage {
    QString id;
    QString text;
    QString note;
    QDateTime at;
    std::optional<QString> instruction; // the ask it answers; none when no ask was working
    std::optional<double> took; // seconds from that ask to this reply
    QString skill;
    StagedKind kind = StagedKind::draft;
    bool practice = false;

    friend bool operator==(const StagedMessage&, const StagedMessage&) = default;
};

// One ask sent to the agent. It is working exactly while `failed` is none.
struct PendingInstruction {
    QString id;
    QString text;
    QDateTime at;
    std::optional<QString> failed;
    bool practice = false;

    bool isWorking() const { return !failed.has_value(); }
    friend bool operator==(const PendingInstruction&, const PendingInstruction&) = default;
};

} // namespace larkspan
