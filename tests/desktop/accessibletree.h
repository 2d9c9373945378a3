#pragma once

#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>

namespace tarvelin {

// One object of an application's accessibility tree as AT-SPI gives it to a screen reader.
struct AccessibleNode
{
    QList<int> path; // child indexes from the application
    int depth = 0;
    QString role; // AT-SPI's role name: "push button", "label", "document web"...
    QString name;
    QString description;
    QString text; // the Text interface's text, empty without one
    QStringList states;
    QStringList actions;
    QStringList labels; // the names of the objects it is labelled by
    int childCount = 0;

    bool has(const QString& state) const { return states.contains(state); }
    // True when this node lies somewhere below `ancestor`.
    bool isBelow(const AccessibleNode& ancestor) const;
};

// The accessibility tree of a running Qt application, read over AT-SPI by pyatspi (the library
// Orca reads it with) in a separate process: what a screen reader gets, not what QAccessible
// says in-process.
class AccessibleTree
{
public:
    // What this machine lacks to read a tree (a session bus, pyatspi); empty when it has both.
    static QString missing();
    // Starts this session's accessibility bus, to which Qt's bridge then connects. Empty when the
    // bus answers; otherwise why it does not.
    static QString startBus();

    // Reads the tree of process `pid`. The event loop keeps running meanwhile, so `pid` may be
    // this process: the reader calls into it.
    static AccessibleTree read(qint64 pid, int timeoutMs = 60000);
    // Reads again until `done` holds for the tree or `timeoutMs` has passed; the last tree read.
    static AccessibleTree
    readUntil(qint64 pid, const std::function<bool(const AccessibleTree&)>& done, int timeoutMs);

    // Empty when the tree was read; otherwise why not.
    QString error() const { return error_; }
    const QList<AccessibleNode>& nodes() const { return nodes_; }

    // The nodes of `role` (any role when empty) with exactly this name or a name it matches.
    QList<AccessibleNode> find(const QString& role, const QString& name) const;
    QList<AccessibleNode> find(const QString& role, const QRegularExpression& name) const;
    QList<AccessibleNode> withRole(const QString& role) const;
    QList<AccessibleNode> focused() const;
    QList<AccessibleNode> descendants(const AccessibleNode& node) const;
    QList<AccessibleNode> children(const AccessibleNode& node) const;
    // The node at `path`, or nullptr.
    const AccessibleNode* at(const QList<int>& path) const;
    const AccessibleNode* parent(const AccessibleNode& node) const;
    // True when `node` is a web document or lies inside one, where the texts of a page may repeat
    // the window's names.
    bool inDocument(const AccessibleNode& node) const;

    // One line per showing node, indented by depth, for messages; the contents of web documents
    // are counted, not listed.
    QString outline() const;

private:
    QList<AccessibleNode> select(const std::function<bool(const AccessibleNode&)>& wanted) const;

    QList<AccessibleNode> nodes_;
    QString error_;
};

// One event a screen reader hears, with its source as it was when heard.
struct HeardEvent
{
    QString type;   // "object:state-changed:sensitive", "object:property-change:accessible-name"...
    int detail = 0; // a state change's new value
    QString role;
    QString name;
    QString description;
};

// The events of a running Qt application that a screen reader hears over AT-SPI, heard by
// pyatspi in a separate process as Orca hears them, while the event loop keeps running.
class AccessibleEvents
{
public:
    using Condition = std::function<bool(const QList<HeardEvent>&)>;

    AccessibleEvents() = default;
    ~AccessibleEvents();
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    // Listens for `types` and for focus changes from process `pid`. Qt's bridge sends an event
    // only once it has learnt of a listener, in its own time: `moveFocus` is called, each time
    // with a short wait after it, until a focus change is heard. Empty when listening; otherwise
    // why not.
    QString listen(qint64 pid, const QStringList& types, const std::function<void()>& moveFocus);
    // Waits up to `timeoutMs` for `enough` to hold for the events heard so far.
    bool waitFor(const Condition& enough, int timeoutMs);
    const QList<HeardEvent>& heard() const { return heard_; }
    // The events heard from now on.
    qsizetype mark() const { return heard_.size(); }
    QList<HeardEvent> since(qsizetype mark) const { return heard_.mid(mark); }
    // One line per event, for messages.
    static QString describe(const QList<HeardEvent>& events);

private:
    void read();

    QProcess reader_;
    QByteArray pending_;
    bool ready_ = false;
    QList<HeardEvent> heard_;
};

} // namespace tarvelin
