#include "producer/secret_mask.h"

namespace larkspan::secretMask {

QString hide(const QString& text, const std::optional<QString>& secret)
{
    if (!secret || secret->size() < minimumLength)
        return text;
    QString hidden = text;
    hidden.replace(*secret, QString::fromUtf8("•••"));
    return hidden;
}

} // namespace larkspan::secretMask
