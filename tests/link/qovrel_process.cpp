/*
 * Starts the qovrel binary as a child process over the stdio link and collects what it produced,
 * with helpers for the child's settings files and a scratch folder. runQovrel builds the child's
 * environment and arguments from QovrelOptions. It waits for the first console output before
 * reading the child's command line from /proc, feeds the input lines, and waits for the child or
 * kills it on timeout. It then splits standard output into unescaped lines. saveChildSetting and
 * readChildSetting open the INI file under the folder the child sees as XDG_CONFIG_HOME, so
 * settings written before a run are the ones the child reads.
 */
#include "qovrel_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <cstdlib>

namespace qovrel::test {

// A backslash followed by a character yields CR for r, LF for n, and that character itself
// otherwise; a lone trailing backslash is kept. For example, the text a, backslash, backslash, b,
// backslash, n reads back as a, backslash, b, LF.
std::string unescapeLine(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            const char n = line[++i];
            out += n == 'r' ? '\r' : n == 'n' ? '\n' : n;
        } else {
            out += line[i];
        }
    }
    return out;
}

QovrelRun runQovrel(const QovrelOptions& o) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(o.config.string()));
    env.insert("QOVREL_DB_PASSWORD", QString::fromStdString(o.password));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A port of 0 leaves the variable unset, so the child keeps its default port.
    if (o.monitorPort) env.insert("QOVREL_MONITOR_PORT", QString::number(o.monitorPort));
    p.setProcessEnvironment(env);
    QStringList args{"--home", QString::fromStdString(o.home.string()), "--headless", "--link", "stdio"};
    for (const auto& a : o.extraArgs) args << QString::fromStdString(a);
    // The terminal name is always the last argument, after any extra arguments.
    args << QString::fromStdString(o.terminal);
    QElapsedTimer clock;
    clock.start();
    p.start(QOVREL_BIN, args);
    QovrelRun run;
    // If the child never starts, the returned run keeps finished false and exitCode -1 from its
    // defaults.
    if (!p.waitForStarted(10000)) return run;
    // Once the console speaks, the command line has been read.
    p.setReadChannel(QProcess::StandardError);
    // The wait's result is ignored: after 10 s without console output the command line is read
    // anyway.
    p.waitForReadyRead(10000);
    p.setReadChannel(QProcess::StandardOutput);
    {
        QFile f(QString("/proc/%1/cmdline").arg(p.processId()));
        // NUL separators between arguments become spaces so tests can search one string; if the
        // file cannot be opened, cmdline stays empty.
        if (f.open(QIODevice::ReadOnly)) run.cmdline = f.readAll().replace('\0', ' ').toStdString();
    }
    for (const auto& line : o.input) p.write(QByteArray::fromStdString(line + "\n"));
    // Closing standard input ends the input; with closeInput false the child runs until it exits
    // by itself or the timeout kills it.
    if (o.closeInput) p.closeWriteChannel();
    run.finished = p.waitForFinished(o.timeoutMs);
    if (!run.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    // The elapsed time includes the wait for start and any kill.
    run.seconds = clock.elapsed() / 1000.0;
    run.exitCode = p.exitCode();
    const QByteArray out = p.readAllStandardOutput();
    // Empty pieces are dropped, so a trailing newline adds no entry.
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty()) run.sent.push_back(unescapeLine(line.toStdString()));
    run.console = p.readAllStandardError().toStdString();
    return run;
}

namespace {

QString settingsFile(const std::filesystem::path& config, const std::string& application) {
    return QString::fromStdString((config / "qovrel" / (application + ".conf")).string());
}

} // namespace

void saveChildSetting(const std::filesystem::path& config, const std::string& application, const std::string& section,
                      const std::string& key, const std::string& value) {
    QSettings s(settingsFile(config, application), QSettings::IniFormat);
    s.beginGroup(QString::fromStdString(section));
    s.setValue(QString::fromStdString(key), QString::fromStdString(value));
    s.endGroup();
    s.sync();
}

std::string readChildSetting(const std::filesystem::path& config, const std::string& application,
                             const std::string& section, const std::string& key) {
    QSettings s(settingsFile(config, application), QSettings::IniFormat);
    s.beginGroup(QString::fromStdString(section));
    return s.value(QString::fromStdString(key)).toString().toStdString();
}

TempDir::TempDir() {
    char pattern[] = "/tmp/qovrel-link-XXXXXX";
    // mkdtemp replaces the XXXXXX in the buffer with a unique suffix and creates the folder.
    path = mkdtemp(pattern);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path, ec);
}

} // namespace qovrel::test
