#pragma once

// The accessibility interface the meeting engines drive other applications through: elements,
// their attributes and actions, and whether this process may use them at all. Elements are
// opaque handles owned by the installed desktop's backend (see desktop.h); every call on an
// element goes to the backend that made it.

#include <memory>
#include <optional>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace larkspan::ax {

using ProcessId = qint32;

// What an accessibility call reports. Anything but success means the call did nothing useful;
// readers treat every failure as an absent value.
enum class Error {
    success,
    failure,
    illegalArgument,
    invalidElement, // the element is gone (its window closed, its process quit)
    cannotComplete, // the application did not answer within the messaging time-out
    attributeUnsupported,
    actionUnsupported,
    noValue,
    apiDisabled, // this process is not trusted for accessibility
};

class Backend;

// A handle to one element of another application's interface. Two handles are equal when they
// name the same element; a default-made handle names none.
class Element {
public:
    Element() = default;
    Element(std::shared_ptr<Backend> backend, quint64 id);

    bool isNull() const { return !backend_; }
    explicit operator bool() const { return !isNull(); }
    Backend* backend() const { return backend_.get(); }
    quint64 id() const { return id_; }

    friend bool operator==(const Element& a, const Element& b)
    {
        return a.backend_ == b.backend_ && a.id_ == b.id_;
    }

private:
    std::shared_ptr<Backend> backend_;
    quint64 id_ = 0;
};

// An attribute's value: nothing, a string, a number, a boolean, an element, a point, a size or
// an array of values.
class Value {
public:
    enum class Kind { none, string, number, boolean, element, point, size, array };

    Value() = default;
    Value(const QString& s);
    Value(const char* s);
    Value(double n);
    Value(int n);
    Value(bool b);
    Value(const Element& e);
    Value(const QPointF& p);
    Value(const QSizeF& s);
    Value(std::vector<Value> items);

    Kind kind() const { return kind_; }
    bool isNone() const { return kind_ == Kind::none; }

    // Each answers the value when it is of that kind, else nothing.
    std::optional<QString> string() const;
    std::optional<double> number() const;
    std::optional<bool> boolean() const;
    std::optional<Element> element() const;
    std::optional<QPointF> point() const;
    std::optional<QSizeF> size() const;
    // Empty for any other kind. A copy, so it is safe to loop over the array of a temporary reading.
    std::vector<Value> array() const { return items_; }

    friend bool operator==(const Value& a, const Value& b);

private:
    Kind kind_ = Kind::none;
    QString string_;
    double number_ = 0;
    bool boolean_ = false;
    Element element_;
    QPointF point_;
    QSizeF size_;
    std::vector<Value> items_;
};

// The outcome of one attribute read.
struct Reading {
    Error error = Error::noValue;
    Value value;

    bool ok() const { return error == Error::success; }
};

// What an accessibility backend answers. Engines never call it directly: they use the free
// functions below.
// What is typed into one text element while it is watched, by anyone: each insertion's text, in
// order. The watch ends with the object.
class TypingWatch {
public:
    virtual ~TypingWatch() = default;
    // Every insertion since the watch began, once every change the element showed until now has
    // been heard.
    virtual QStringList insertions() = 0;
};

class Backend : public std::enable_shared_from_this<Backend> {
public:
    virtual ~Backend() = default;
    virtual bool isProcessTrusted() = 0;
    // Asks the desktop to offer the person the permission; nothing where the desktop has no
    // such prompt (Linux has none: the accessibility bus is switched on in the desktop's own
    // settings).
    virtual void promptForTrust() { }
    virtual Element systemWide() = 0;
    virtual Element application(ProcessId pid) = 0;
    virtual Error setMessagingTimeout(quint64 element, double seconds) = 0;
    virtual Reading copyAttributeValue(quint64 element, const QString& attribute) = 0;
    virtual Error setAttributeValue(quint64 element, const QString& attribute, const Value& value) = 0;
    virtual Error performAction(quint64 element, const QString& action) = 0;
    // None where the application does not say what is typed into its elements.
    virtual std::unique_ptr<TypingWatch> watchTyping(quint64 element)
    {
        Q_UNUSED(element);
        return nullptr;
    }

protected:
    Element makeElement(quint64 id) { return Element(shared_from_this(), id); }
};

// Whether this process may drive other applications; never asks the user.
bool isProcessTrusted();
// Asks for the permission with the desktop's own prompt, where it has one.
void promptForTrust();
// The element that stands for the whole desktop, and the one for a running application.
Element systemWide();
Element application(ProcessId pid);

// How long calls on this element (on the system-wide element: on every element) wait for the
// application to answer before reporting cannotComplete.
Error setMessagingTimeout(const Element& element, double seconds);
Reading copyAttributeValue(const Element& element, const QString& attribute);
Error setAttributeValue(const Element& element, const QString& attribute, const Value& value);
// "AXPress", "AXRaise".
Error performAction(const Element& element, const QString& action);
// Starts listening to what is typed into a text element; none where that cannot be heard.
std::unique_ptr<TypingWatch> watchTyping(const Element& element);

} // namespace larkspan::ax
