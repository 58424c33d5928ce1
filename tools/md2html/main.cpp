// md2html IN.md OUT.html: the user's guides as web pages, for the programs'
// Help menus to open in a browser. Links to other .md files point at their
// .html, and every heading gets the anchor a Markdown viewer gives it, so
// the tables of contents work.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextDocument>

#include <cstdio>

namespace {

// Qt's remarks on the environment (no runtime folder) are no concern of a
// build step; errors still show.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "md2html: %s\n", qPrintable(text));
}

// The anchor of a heading as Markdown viewers make it: lower case, spaces
// to "-", punctuation dropped, letters of any script kept.
QString anchorOf(const QString& heading) {
    QString slug;
    for (QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_') {
            slug += c;
        } else if (c.isSpace()) {
            slug += u'-';
        }
    }
    return slug;
}

QString toHtml(const QString& markdown, const QString& title) {
    QTextDocument doc;
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    QString html = doc.toHtml();
    static const QRegularExpression mdLink(QStringLiteral(R"(href="([^"#:]+)\.md(#[^"]*)?")"));
    html.replace(mdLink, QStringLiteral(R"(href="\1.html\2")"));
    static const QRegularExpression heading(QStringLiteral(R"(<h([1-6])([^>]*)>(.*?)</h\1>)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString out;
    qsizetype at = 0;
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(3);
        text.remove(tag);
        out += html.mid(at, m.capturedStart() - at);
        out += QStringLiteral(R"(<a id="%1"></a>)").arg(anchorOf(text).toHtmlEscaped()) + m.captured(0);
        at = m.capturedEnd();
    }
    out += html.mid(at);
    out.replace(QStringLiteral("<head>"),
                QStringLiteral("<head><title>%1</title><meta charset=\"utf-8\" />").arg(title.toHtmlEscaped()));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: md2html IN.md OUT.html\n");
        return 2;
    }
    // Fonts for the document's layout; no window opens.
    static char platform[] = "-platform", offscreen[] = "offscreen";
    char* qtArgs[] = {argv[0], platform, offscreen, nullptr};
    int qtCount = 3;
    qInstallMessageHandler(quietHandler);
    QGuiApplication app(qtCount, qtArgs);
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "md2html: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString markdown = QString::fromUtf8(in.readAll());
    static const QRegularExpression firstHeading(QStringLiteral("^# (.+)$"), QRegularExpression::MultilineOption);
    const auto title = firstHeading.match(markdown);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(toHtml(markdown, title.hasMatch() ? title.captured(1) : QFileInfo(in).baseName()).toUtf8()) < 0) {
        std::fprintf(stderr, "md2html: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
