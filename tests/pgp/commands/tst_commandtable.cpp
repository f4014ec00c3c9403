// The command table against what others say of the command: the README's table of options,
// the manual page, and the program's calls in tool/toolcalls.cpp, whose window modes say
// which commands run on a terminal the user sees. Each is read from the source tree, so a
// command added, removed or made interactive in one place and not the others fails here.
#include "pgp/commands/table.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <map>

using namespace pgpcmd;

namespace {

QString sourceFile(const char *relative)
{
    QFile file(QStringLiteral(PGP_SOURCE_TREE "/") + QLatin1String(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList tableNames()
{
    QStringList names;
    for (const Command &c : commandTable())
        names << c.name;
    return names;
}

// The lines of a manual section, from its .SH line to the next one.
QStringList manSection(const QString &page, const QString &title)
{
    QStringList lines;
    bool inside = false;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(".SH "))) {
            if (inside)
                break;
            inside = line.mid(4).trimmed() == title;
            continue;
        }
        if (inside)
            lines << line;
    }
    return lines;
}

// One line of the synopsis as the reader sees it: .B and .I join their words with spaces,
// the alternating-font macros (.RI, .RB, .BI...) join them without.
QString manText(const QString &line)
{
    QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString macro = words.takeFirst();
    const QString joined = words.join(macro.size() == 2 ? QStringLiteral(" ") : QString());
    return QString(joined).replace(QLatin1String("\\-"), QLatin1String("-"));
}

// The manual's synopsis: each form, up to its .br, as one line ("pgp -kv [CHAVE]").
QStringList manSynopsis()
{
    QStringList forms{QString()};
    for (const QString &line : manSection(sourceFile("install/man/pgp.1"), QStringLiteral("SINOPSE"))) {
        if (line == QLatin1String(".br")) {
            forms << QString();
            continue;
        }
        QString &form = forms.last();
        form += (form.isEmpty() ? QString() : QStringLiteral(" ")) + manText(line);
    }
    return forms;
}

} // namespace

class TstCommandTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sourcesRead()
    {
        // An empty file would make every comparison below vacuous.
        QVERIFY(!sourceFile("pgp/README.md").isEmpty());
        QVERIFY(!sourceFile("install/man/pgp.1").isEmpty());
        QVERIFY(!sourceFile("tool/toolcalls.cpp").isEmpty());
    }

    void everyActionHasOneRow()
    {
        const QList<Action> actions{Action::ListPublic, Action::ListSecret, Action::EncryptSign,
                                    Action::Decrypt,    Action::KeyGen,     Action::ExportArmor,
                                    Action::AddKeys,    Action::RemoveKey};
        QCOMPARE(commandTable().size(), actions.size());
        for (Action a : actions) {
            const Command *c = commandFor(a);
            QVERIFY(c);
            QVERIFY(c->handler);
            QCOMPARE(c->action, a);
        }
        QVERIFY(!commandFor(Action::Usage));
    }

    void namesAreWhatTheParserTakes()
    {
        // A row's name and its usage line are the option the parser reads as that row's action.
        for (const Command &c : commandTable()) {
            QVERIFY2(c.usage.startsWith(QStringLiteral("pgp ") + c.name + QLatin1Char(' ')) ||
                         c.usage == QStringLiteral("pgp ") + c.name,
                     qPrintable(c.usage));
            QStringList args{c.name};
            // The usage line's values, brackets and the optional +force left out.
            const QStringList words = c.usage.split(QLatin1Char(' ')).mid(2);
            for (const QString &word : words)
                if (!word.startsWith(QLatin1Char('[')))
                    args << (word == QLatin1String("-u") || word == QLatin1String("-o")
                                 ? word
                                 : QStringLiteral("x"));
            const Options o = parseOptions(args);
            QVERIFY2(o.ok(), qPrintable(c.name + QStringLiteral(": ") + o.error));
            QCOMPARE(o.action, c.action);
        }
    }

    void usageTextComesFromTheTable()
    {
        const QString usage = usageText();
        QVERIFY(usage.startsWith(QStringLiteral("Uso:\n")));
        for (const Command &c : commandTable()) {
            QVERIFY2(usage.contains(QStringLiteral("\n  ") + c.usage), qPrintable(c.usage));
            for (const QString &line : c.help)
                QVERIFY2(usage.contains(line + QLatin1Char('\n')), qPrintable(line));
        }
    }

    void readmeTableNamesEveryCommand()
    {
        // The rows of the table of options: "| `pgp -kv [KEY]` | ... |".
        QStringList readme;
        static const QRegularExpression row(QStringLiteral("^\\| `pgp (\\S+)[^`]*` \\|"),
                                            QRegularExpression::MultilineOption);
        auto it = row.globalMatch(sourceFile("pgp/README.md"));
        while (it.hasNext())
            readme << it.next().captured(1);
        QCOMPARE(readme, tableNames());
    }

    void manualSynopsisIsTheUsage()
    {
        QStringList usages;
        for (const Command &c : commandTable())
            usages << c.usage;
        QCOMPARE(manSynopsis(), usages);
    }

    void manualOptionsNameEveryCommand()
    {
        // Each option's entry is the first line after a .TP: ".BI \-kv ...".
        QStringList options;
        bool next = false;
        for (const QString &line : manSection(sourceFile("install/man/pgp.1"), QStringLiteral("OPÇÕES"))) {
            if (next)
                options << manText(line).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('"'), 0, 0);
            next = line == QLatin1String(".TP");
        }
        QCOMPARE(options, tableNames());
    }

    void interactiveIsWhereTheProgramShowsATerminal()
    {
        // Each call of the program: its pgp option and the window it runs in. The listings take
        // their options from listingArguments and run as the listing scripts, in listKeys's mode.
        const QString calls = sourceFile("tool/toolcalls.cpp");
        static const QRegularExpression function(
            QStringLiteral("^\\S[^\\n]*?\\b(\\w+)\\((.*?)\\)\\n\\{(.*?)\\n\\}"),
            QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression option(QStringLiteral("QStringLiteral\\(\"(-[a-z]+)\"\\)"));
        static const QRegularExpression mode(QStringLiteral("WindowMode::(\\w+)"));
        std::map<QString, QString> modeOf; // option -> window mode
        QStringList listingOptions;
        QString listingMode;
        auto functions = function.globalMatch(calls);
        while (functions.hasNext()) {
            const auto f = functions.next();
            const QString body = f.captured(3);
            QStringList options;
            auto o = option.globalMatch(body);
            while (o.hasNext()) {
                const QString name = o.next().captured(1);
                if (name != QLatin1String("-u") && name != QLatin1String("-o"))
                    options << name;
            }
            const QString m = mode.match(body).captured(1);
            if (f.captured(1) == QLatin1String("listingArguments"))
                listingOptions = options;
            else if (f.captured(1) == QLatin1String("listKeys"))
                listingMode = m;
            else if (!options.isEmpty() && !m.isEmpty())
                modeOf[options.first()] = m;
        }
        QVERIFY(!listingMode.isEmpty());
        for (const QString &o : std::as_const(listingOptions))
            modeOf[o] = listingMode;

        for (const Command &c : commandTable()) {
            const auto found = modeOf.find(c.name);
            QVERIFY2(found != modeOf.end(), qPrintable(c.name + QStringLiteral(" is never called")));
            QVERIFY2(c.interactive == (found->second != QLatin1String("Hidden")),
                     qPrintable(c.name + QStringLiteral(" runs ") + found->second));
        }
        QCOMPARE(qsizetype(modeOf.size()), commandTable().size());
    }
};

QTEST_GUILESS_MAIN(TstCommandTable)
#include "tst_commandtable.moc"
