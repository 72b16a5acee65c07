#pragma once

#include "zoomlink/views/people_section.h"
#include "zoomlink/views/zoom_connection_state.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QHBoxLayout;

namespace larkspan {

class ActionRunner;

// The settings' section of the direct Zoom connection: a coloured dot and the connection's
// summary with the buttons that move it between its states, and once an account is linked the
// switch for automatic admission and the waiting-room message, both saved with every change.
// Absent, taking no space, while the connection is unavailable.
class ZoomConnectionSection : public PeopleSection {
    Q_OBJECT
public:
    explicit ZoomConnectionSection(
        ActionRunner& runner, ZoomLink& zoom = ZoomLink::shared(), QWidget* parent = nullptr);

    ZoomConnectionState model() const;
    // The dot's colour for the current appearance.
    static QColor dotColor(ConnectionDot dot);

    // What the section shows now, for tests and screenshots.
    QList<QPushButton*> buttons() const { return buttons_; }
    QCheckBox* autoAdmitSwitch() const { return autoAdmit_; }
    QLineEdit* messageField() const { return message_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* footerLabel() const { return footer_; }
    QLabel* dotLabel() const { return dot_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void syncSettings();
    void setAutoAdmit(bool on);
    void setMessage(const QString& text);

    ActionRunner& runner_;
    ZoomLink& zoom_;
    QLabel* heading_ = nullptr;
    QLabel* dot_ = nullptr;
    QLabel* summary_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QList<QPushButton*> buttons_;
    QWidget* settings_ = nullptr;
    QCheckBox* autoAdmit_ = nullptr;
    QLineEdit* message_ = nullptr;
    QLabel* footer_ = nullptr;
};

} // namespace larkspan
