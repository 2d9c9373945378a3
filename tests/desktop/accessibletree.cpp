/*
 * Reads another process's accessibility tree and listens to its accessibility events by running
 * the script atspitree.py under Debian's python3. RunPython runs the interpreter inside an event
 * loop with a time limit. AccessibleTree::read parses the script's JSON list into a flat list of
 * AccessibleNodes, each with a path of child indices and a depth. Every query method filters that
 * list by role, name or path prefix. AccessibleEvents keeps one listener process running, parses
 * its line-by-line JSON as it arrives, waits for a ready line, and then nudges focus until a focus
 * change is heard.
 */
#include "accessibletree.h"

#include "tests/sourcepath.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace tarvelin {

namespace {

// Debian's interpreter: the first python3 on PATH may lack Debian's pyatspi.
const QString kPython = QStringLiteral("/usr/bin/python3");
// The script is found in the source tree, and the same script serves read, startBus and listen.
QString Script()
{
    return SourcePath(QStringLiteral("tests/desktop/atspitree.py"));
}
// Nodes with this role are summed up by outline, and inDocument tests against them.
const QString kDocument = QStringLiteral("document web");

// output holds standard output even when error is set; callers look at error first.
struct Run
{
    QByteArray output;
    QString error; // empty when the program ran and exited with 0
};

// Runs the interpreter in an event loop: the program it runs may call into this process over
// D-Bus, which only the event loop answers, and answers at once (QTest::qWaitFor's naps between
// its rounds would hold up every call).
Run RunPython(const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    QEventLoop loop;
    QTimer timeout;
    // The loop ends when the process finishes, when it fails to start, or when the single-shot
    // timer fires.
    timeout.setSingleShot(true);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Only a failure to start ends the loop here; after other errors, finished or the timeout ends
    // it.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            loop.quit();
        }
    });
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    process.start(kPython, arguments);
    timeout.start(timeoutMs);
    // If the start already failed, the state is NotRunning and the loop is skipped, so it never
    // waits the whole timeout.
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    if (process.error() == QProcess::FailedToStart) {
        return {{}, QStringLiteral("cannot start %1: %2").arg(kPython, process.errorString())};
    }
    // Still running means the timer fired. The process is killed and given up to 5 s to go, and
    // the error names the command and the limit.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return {{},
                QStringLiteral("%1 %2 did not finish within %3 ms")
                    .arg(kPython, arguments.join(QLatin1Char(' ')))
                    .arg(timeoutMs)};
    }
    Run run{process.readAllStandardOutput(), {}};
    // A crash or a nonzero exit sets an error holding the arguments, the exit code and the trimmed
    // standard error.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        run.error = QStringLiteral("%1 exited with %2: %3")
                        .arg(arguments.join(QLatin1Char(' ')))
                        .arg(process.exitCode())
                        .arg(QString::fromUtf8(process.readAllStandardError()).trimmed());
    }
    return run;
}

// Items that are not strings become empty strings, and a missing key gives an empty list.
QStringList Strings(const QJsonValue& value)
{
    QStringList strings;
    for (const QJsonValue& item : value.toArray()) {
        strings << item.toString();
    }
    return strings;
}

// Missing keys give 0 or empty values. path lists child indices from the root: [0, 2] is child 2
// of child 0.
AccessibleNode Node(const QJsonObject& object)
{
    AccessibleNode node;
    for (const QJsonValue& index : object.value(QLatin1String("path")).toArray()) {
        node.path << index.toInt();
    }
    node.depth = object.value(QLatin1String("depth")).toInt();
    node.role = object.value(QLatin1String("role")).toString();
    node.name = object.value(QLatin1String("name")).toString();
    node.description = object.value(QLatin1String("description")).toString();
    node.text = object.value(QLatin1String("text")).toString();
    node.states = Strings(object.value(QLatin1String("states")));
    node.actions = Strings(object.value(QLatin1String("actions")));
    node.labels = Strings(object.value(QLatin1String("labels")));
    node.childCount = object.value(QLatin1String("childCount")).toInt();
    return node;
}

} // namespace

// A strict prefix test: [0, 2, 1] is below [0, 2] and below [0], but a node is never below itself,
// and [0, 3] is not below [0, 2].
bool AccessibleNode::isBelow(const AccessibleNode& ancestor) const
{
    return path.size() > ancestor.path.size() && path.mid(0, ancestor.path.size()) == ancestor.path;
}

// Returns empty when reading is possible. If there is no session bus, it says so without running
// Python. Otherwise it tries to import pyatspi within 20 s.
QString AccessibleTree::missing()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return QStringLiteral("no session bus: run the test under dbus-run-session");
    }
    const Run run = RunPython({QStringLiteral("-c"), QStringLiteral("import pyatspi")}, 20000);
    // The traceback's last line names what failed.
    return run.error.isEmpty() ? QString()
                               : QStringLiteral("no pyatspi (python3-pyatspi) for %1: %2")
                                     .arg(kPython, run.error.split(QLatin1Char('\n')).last());
}

// Runs the script with --bus and returns its error text, which is empty on success.
QString AccessibleTree::startBus()
{
    return RunPython({Script(), QStringLiteral("--bus")}, 20000).error;
}

// One snapshot. error_ is set if the script fails or does not print a JSON array. The nodes keep
// the script's order, which outline relies on, since it skips a subtree by looking at the nodes
// that follow its root.
AccessibleTree AccessibleTree::read(qint64 pid, int timeoutMs)
{
    AccessibleTree tree;
    const Run run = RunPython({Script(), QString::number(pid)}, timeoutMs);
    if (!run.error.isEmpty()) {
        tree.error_ = run.error;
        return tree;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(run.output, &parseError);
    if (!document.isArray()) {
        tree.error_ =
            QStringLiteral("the reader's output is no JSON list: %1").arg(parseError.errorString());
        return tree;
    }
    for (const QJsonValue& node : document.array()) {
        tree.nodes_ << Node(node.toObject());
    }
    return tree;
}

// Reads again about every 500 ms until done accepts the tree, a read fails, or timeoutMs has
// passed. Time is checked only between reads, and the tree returned may not satisfy done, so
// callers must check it again.
AccessibleTree AccessibleTree::readUntil(qint64 pid,
                                         const std::function<bool(const AccessibleTree&)>& done,
                                         int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    AccessibleTree tree = read(pid);
    while (tree.error_.isEmpty() && !done(tree) && clock.elapsed() < timeoutMs) {
        QTest::qWait(500);
        tree = read(pid);
    }
    return tree;
}

// Keeps the nodes that wanted accepts, in the tree's own order.
QList<AccessibleNode>
AccessibleTree::select(const std::function<bool(const AccessibleNode&)>& wanted) const
{
    QList<AccessibleNode> selected;
    for (const AccessibleNode& node : nodes_) {
        if (wanted(node)) {
            selected << node;
        }
    }
    return selected;
}

// An empty role matches any role. The name must match exactly.
QList<AccessibleNode> AccessibleTree::find(const QString& role, const QString& name) const
{
    return select([&](const AccessibleNode& node) {
        return (role.isEmpty() || node.role == role) && node.name == name;
    });
}

// The pattern only needs to match part of the name unless it is anchored.
QList<AccessibleNode> AccessibleTree::find(const QString& role,
                                           const QRegularExpression& name) const
{
    return select([&](const AccessibleNode& node) {
        return (role.isEmpty() || node.role == role) && name.match(node.name).hasMatch();
    });
}

QList<AccessibleNode> AccessibleTree::withRole(const QString& role) const
{
    return select([&](const AccessibleNode& node) { return node.role == role; });
}

QList<AccessibleNode> AccessibleTree::focused() const
{
    return select([](const AccessibleNode& node) { return node.has(QStringLiteral("focused")); });
}

QList<AccessibleNode> AccessibleTree::descendants(const AccessibleNode& node) const
{
    return select([&](const AccessibleNode& other) { return other.isBelow(node); });
}

// Depth comes from the JSON and path from its own key, so both must agree: a direct child has
// depth one more and its path has one more index.
QList<AccessibleNode> AccessibleTree::children(const AccessibleNode& node) const
{
    return select([&](const AccessibleNode& other) {
        return other.depth == node.depth + 1 && other.isBelow(node);
    });
}

// The pointer points into nodes_ and stays valid only while this tree is unchanged. Returns
// nullptr when no node has the path.
const AccessibleNode* AccessibleTree::at(const QList<int>& path) const
{
    for (const AccessibleNode& node : nodes_) {
        if (node.path == path) {
            return &node;
        }
    }
    return nullptr;
}

const AccessibleNode* AccessibleTree::parent(const AccessibleNode& node) const
{
    // The root, with an empty path, has no parent; [0, 2] has the parent [0]. Gives nullptr if the
    // parent is not in the list.
    return node.path.isEmpty() ? nullptr : at(node.path.mid(0, node.path.size() - 1));
}

// A document counts as inside itself, as does any node below some document.
bool AccessibleTree::inDocument(const AccessibleNode& node) const
{
    for (const AccessibleNode& document : nodes_) {
        if (document.role == kDocument && (node.path == document.path || node.isBelow(document))) {
            return true;
        }
    }
    return false;
}

// One line per showing node. Each line is two spaces of indent per depth, the role, the quoted
// name, the description in parentheses if there is one, and which of focusable, focused and
// sensitive the node has. For example, a focusable, sensitive push button "Read" at depth 2 gives
// `    push button "Read" [focusable,sensitive]`.
QString AccessibleTree::outline() const
{
    static const QStringList kShown = {QStringLiteral("focusable"), QStringLiteral("focused"),
                                       QStringLiteral("sensitive")};
    QString outline;
    // A node a screen reader does not reach (hidden) or that is summed up (a document), whose
    // subtree is left out.
    const AccessibleNode* left = nullptr;
    for (const AccessibleNode& node : nodes_) {
        if (left != nullptr && node.isBelow(*left)) {
            continue;
        }
        // Each node reached becomes left. A hidden node stays left, so its whole subtree is
        // skipped, and a document stays left after its line.
        left = &node;
        if (!node.has(QStringLiteral("showing"))) {
            continue;
        }
        QStringList states;
        for (const QString& state : kShown) {
            if (node.has(state)) {
                states << state;
            }
        }
        outline += QStringLiteral("%1%2 \"%3\"")
                       .arg(QString(2 * node.depth, QLatin1Char(' ')), node.role, node.name);
        if (!node.description.isEmpty()) {
            outline += QStringLiteral(" (%1)").arg(node.description);
        }
        outline += QStringLiteral(" [%1]").arg(states.join(QLatin1Char(',')));
        if (node.role == kDocument) {
            // The count includes hidden nodes below the document.
            outline += QStringLiteral(" %1 nodes below").arg(descendants(node).size());
        } else {
            // Any other shown node clears left, so its children are printed.
            left = nullptr;
        }
        outline += QLatin1Char('\n');
    }
    return outline;
}

namespace {

const QString kFocusEvent = QStringLiteral("object:state-changed:focused");

// True if any event heard so far is a focus change, whether focus was gained or lost.
bool HearsFocus(const QList<HeardEvent>& events)
{
    return std::any_of(events.begin(), events.end(),
                       [](const HeardEvent& event) { return event.type == kFocusEvent; });
}

} // namespace

// Closing the listener's standard input ends it. If it has not ended after 5 s, it is killed, with
// up to 5 s more to finish.
AccessibleEvents::~AccessibleEvents()
{
    // The listener ends when its input closes.
    reader_.closeWriteChannel();
    if (reader_.state() != QProcess::NotRunning && !reader_.waitForFinished(5000)) {
        reader_.kill();
        reader_.waitForFinished(5000);
    }
}

QString AccessibleEvents::listen(qint64 pid, const QStringList& types,
                                 const std::function<void()>& moveFocus)
{
    // Connected before the start so no output is lost. This connection is made before the ones in
    // waitFor, so heard_ is already updated when their loops quit.
    QObject::connect(&reader_, &QProcess::readyReadStandardOutput, &reader_, [this] { read(); });
    reader_.start(kPython,
                  QStringList{Script(), QStringLiteral("--events"), QString::number(pid)} + types);
    // The listener prints a ready line once it has registered, and gets 30 s to do so.
    if (!waitFor([this](const QList<HeardEvent>&) { return ready_; }, 30000)) {
        return QStringLiteral("the listener did not register: %1")
            .arg(QString::fromUtf8(reader_.readAllStandardError()).trimmed());
    }
    // Registration is proven by actually hearing a focus change. Up to 40 times, moveFocus is
    // called and a focus event awaited for 500 ms, about 20 s at most.
    for (int nudge = 0; nudge < 40; ++nudge) {
        moveFocus();
        if (waitFor(HearsFocus, 500)) {
            return {};
        }
    }
    return QStringLiteral("no focus change was heard: %1")
        .arg(QString::fromUtf8(reader_.readAllStandardError()).trimmed());
}

// Checks enough on everything heard so far. Each round runs a new event loop that ends on new
// output, on the listener exiting, or when the time left is used up. Returns false on timeout or
// if the listener is no longer running.
bool AccessibleEvents::waitFor(const Condition& enough, int timeoutMs)
{
    // The listener calls into this process as it hears an event: the event loop answers.
    QElapsedTimer clock;
    clock.start();
    while (!enough(heard_)) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || reader_.state() == QProcess::NotRunning) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(left, &loop, &QEventLoop::quit);
        QObject::connect(&reader_, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(&reader_, &QProcess::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void AccessibleEvents::read()
{
    // Output can end mid-line. Only whole lines are parsed, and the rest waits in pending_ for the
    // next call.
    pending_ += reader_.readAllStandardOutput();
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        // A line that is not a JSON object becomes an empty object, and so an event with empty
        // fields.
        const QJsonObject line = QJsonDocument::fromJson(pending_.left(end)).object();
        pending_.remove(0, end + 1);
        if (line.value(QLatin1String("ready")).toBool()) {
            ready_ = true;
            continue;
        }
        heard_ << HeardEvent{line.value(QLatin1String("type")).toString(),
                             line.value(QLatin1String("detail1")).toInt(),
                             line.value(QLatin1String("role")).toString(),
                             line.value(QLatin1String("name")).toString(),
                             line.value(QLatin1String("description")).toString()};
    }
}

// Formats each event as type, detail, role, quoted name and description, joined by "; ", or "none"
// when there are no events.
QString AccessibleEvents::describe(const QList<HeardEvent>& events)
{
    QStringList lines;
    for (const HeardEvent& event : events) {
        lines << QStringLiteral("%1 %2 from %3 \"%4\" (%5)")
                     .arg(event.type)
                     .arg(event.detail)
                     .arg(event.role, event.name, event.description);
    }
    return lines.isEmpty() ? QStringLiteral("none") : lines.join(QLatin1String("; "));
}

} // namespace tarvelin
