/*
 * Carries the values and calls of the accessibility interface. The first three free functions and
 * promptForTrust() ask the installed desktop's backend, while those that take an element go to the
 * backend that the element itself holds, so an element keeps working with its maker after another
 * desktop is installed. Failures come back as an Error or a null pointer.
 */
#include "platform/ax.h"

#include "platform/desktop.h"

namespace larkspan::ax {

Element::Element(std::shared_ptr<Backend> backend, quint64 id)
    : backend_(std::move(backend))
    , id_(id)
{
}

Value::Value(const QString& s)
    : kind_(Kind::string)
    , string_(s)
{
}
// Without this overload a literal would become a boolean, because C++ prefers the built-in
// conversion from pointer to bool over the one through QString.
Value::Value(const char* s)
    : kind_(Kind::string)
    , string_(QString::fromUtf8(s))
{
}
Value::Value(double n)
    : kind_(Kind::number)
    , number_(n)
{
}
// An int would otherwise fit double and bool equally well and not compile. It is stored as a
// double, so Value(3) equals Value(3.0).
Value::Value(int n)
    : kind_(Kind::number)
    , number_(n)
{
}
Value::Value(bool b)
    : kind_(Kind::boolean)
    , boolean_(b)
{
}
// A null handle becomes no value at all, so element() never answers a handle without a backend.
Value::Value(const Element& e)
    : kind_(e.isNull() ? Kind::none : Kind::element)
    , element_(e)
{
}
Value::Value(const QPointF& p)
    : kind_(Kind::point)
    , point_(p)
{
}
Value::Value(const QSizeF& s)
    : kind_(Kind::size)
    , size_(s)
{
}
Value::Value(std::vector<Value> items)
    : kind_(Kind::array)
    , items_(std::move(items))
{
}

std::optional<QString> Value::string() const
{
    return kind_ == Kind::string ? std::optional(string_) : std::nullopt;
}
std::optional<double> Value::number() const
{
    return kind_ == Kind::number ? std::optional(number_) : std::nullopt;
}
std::optional<bool> Value::boolean() const
{
    return kind_ == Kind::boolean ? std::optional(boolean_) : std::nullopt;
}
std::optional<Element> Value::element() const
{
    return kind_ == Kind::element ? std::optional(element_) : std::nullopt;
}
std::optional<QPointF> Value::point() const
{
    return kind_ == Kind::point ? std::optional(point_) : std::nullopt;
}
std::optional<QSizeF> Value::size() const
{
    return kind_ == Kind::size ? std::optional(size_) : std::nullopt;
}

// Values of different kinds are unequal, so Value(1) is not Value(true). Numbers compare exactly,
// elements by backend and id, and arrays item by item through this same operator.
bool operator==(const Value& a, const Value& b)
{
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case Value::Kind::none:
        return true;
    case Value::Kind::string:
        return a.string_ == b.string_;
    case Value::Kind::number:
        return a.number_ == b.number_;
    case Value::Kind::boolean:
        return a.boolean_ == b.boolean_;
    case Value::Kind::element:
        return a.element_ == b.element_;
    case Value::Kind::point:
        return a.point_ == b.point_;
    case Value::Kind::size:
        return a.size_ == b.size_;
    case Value::Kind::array:
        return a.items_ == b.items_;
    }
    return false;
}

bool isProcessTrusted()
{
    return platform::desktop().accessibility()->isProcessTrusted();
}

void promptForTrust()
{
    platform::desktop().accessibility()->promptForTrust();
}

Element systemWide()
{
    return platform::desktop().accessibility()->systemWide();
}

Element application(ProcessId pid)
{
    return platform::desktop().accessibility()->application(pid);
}

// A default-made element has no backend to call, so the null test has to come before backend() is
// used, here and in the functions below.
Error setMessagingTimeout(const Element& element, double seconds)
{
    if (element.isNull())
        return Error::invalidElement;
    return element.backend()->setMessagingTimeout(element.id(), seconds);
}

Reading copyAttributeValue(const Element& element, const QString& attribute)
{
    if (element.isNull())
        return { Error::invalidElement, {} };
    return element.backend()->copyAttributeValue(element.id(), attribute);
}

Error setAttributeValue(const Element& element, const QString& attribute, const Value& value)
{
    if (element.isNull())
        return Error::invalidElement;
    return element.backend()->setAttributeValue(element.id(), attribute, value);
}

Error performAction(const Element& element, const QString& action)
{
    if (element.isNull())
        return Error::invalidElement;
    return element.backend()->performAction(element.id(), action);
}

// Null stands both for a null element and for a backend that cannot listen, so callers must test
// the result before they use it.
std::unique_ptr<TypingWatch> watchTyping(const Element& element)
{
    if (element.isNull())
        return nullptr;
    return element.backend()->watchTyping(element.id());
}

} // namespace larkspan::ax
