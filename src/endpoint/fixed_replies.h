#pragma once

#include <QByteArray>
#include <QString>

// The endpoint's fixed answers, byte for byte: the tools that call it match on these texts.
namespace larkspan::fixedReplies {

inline constexpr char health[] = R"j({"app":"Larkspan","ok":true})j";
inline constexpr char notFound[] = R"j({"error":"not found"})j";
inline constexpr char webPageRefusal[]
    = R"j({"error":"Larkspan only answers its own tools on this computer, not web pages"})j";
inline constexpr char empty[] = "{}";

// While agent access is off.
inline constexpr char vaultRefusal[]
    = R"j({"error":"Agent access is off — turn on \"Allow your AI to work with Larkspan\" in Larkspan → Settings → Vault"})j";
inline constexpr char producerRefusal[]
    = R"j({"error":"Agent access is off — enable it in Larkspan → Settings → AI Producer"})j";
inline constexpr char shortRefusal[] = R"j({"error":"agent access off"})j";

inline constexpr char sendShapeError[]
    = R"j({"error":"expected {\"text\":…} or {\"presetId\":…} or {\"action\":…}"})j";
inline constexpr char stageShapeError[] = R"j({"error":"expected {\"text\":…, \"note\"?:…}"})j";
inline constexpr char hostOnlyRefusal[]
    = R"j({"error":"That action changes who is in the meeting — only the host can run it (Quick Panel, a shortcut, or Stream Deck)"})j";
inline constexpr char staged[] = R"j({"staged":true})j";
inline constexpr char vaultNothingRecognised[]
    = R"j({"error":"No items recognised — send {\"items\":[{\"title\":\"…\",\"url\":\"https://…\",\"tags\":\"…\",\"note\":\"…\"}]}"})j";

// Recorded under the result id of a send that was staged instead of posted.
inline constexpr char stagingMessage[] = "Staged for the host's approval (agents-must-stage is on)";

// {"accepted":true,"resultId":"<id>"} with the id escaped as JSON requires.
QByteArray accepted(const QString& resultId);

} // namespace larkspan::fixedReplies
