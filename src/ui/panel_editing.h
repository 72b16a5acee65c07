#pragma once

#include <QObject>

namespace larkspan {

// Whether a text editor inside the Quick Panel has the keyboard (a draft card being edited, the
// people finder's field). While it does, Escape asks the editor to end its edit instead of
// hiding the panel, and the rows' bare keys type into the editor instead of firing. One flag
// for every editor, not a count. Main thread only.
class PanelEditing : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool editing READ editing WRITE setEditing NOTIFY editingChanged)
    Q_PROPERTY(int endRequest READ endRequest NOTIFY endRequestChanged)

public:
    explicit PanelEditing(QObject* parent = nullptr);

    // The one instance, made on first use on the main thread.
    static PanelEditing& shared();

    bool editing() const { return editing_; }
    void setEditing(bool editing);

    // Only ever grows: every active editor ends its edit when it changes.
    int endRequest() const { return endRequest_; }
    void requestEnd();

Q_SIGNALS:
    void editingChanged();
    void endRequestChanged();

private:
    bool editing_ = false;
    int endRequest_ = 0;
};

} // namespace larkspan
