#include "startrefusal.h"

#include "platform/ui/shownlabel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Narrower than the phone's window: it stands for the app, which never showed.
constexpr int kWidth = 320;

ShownLabel *wrappedLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new ShownLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

} // namespace

namespace StartRefusal {

bool windowWanted()
{
    const QString platform = QGuiApplication::platformName();
    return !qEnvironmentVariableIsSet(kToldByStarterVariable) && platform != QLatin1String("offscreen")
           && platform != QLatin1String("minimal");
}

std::unique_ptr<QDialog> window(int status, const QString &why)
{
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QStringLiteral("startRefusal"));
    dialog->setWindowTitle(QStringLiteral("korvane"));
    dialog->setFixedWidth(kWidth);
    const QString headline = status == kRunningAppBusy ? QStringLiteral("korvane 已在运行，但没有回应，请稍后再试。")
                                                       : QStringLiteral("korvane 无法打开：它的数据文件夹不能使用。");
    auto *buttons = new QDialogButtonBox(dialog.get());
    QPushButton *close = buttons->addButton(QStringLiteral("好"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("close"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    auto *layout = new QVBoxLayout(dialog.get());
    layout->addWidget(wrappedLabel(headline, "headline", dialog.get()));
    // The detail names the folder: a path, shown as plain text like any text from outside.
    layout->addWidget(wrappedLabel(why, "detail", dialog.get()));
    layout->addWidget(buttons);
    // As tall as its wrapped lines at that width, no taller.
    if (const int height = layout->totalHeightForWidth(kWidth); height > 0)
        dialog->setFixedHeight(height);
    return dialog;
}

int tell(int status, const QString &why)
{
    std::fprintf(stderr, "korvane: %s\n", qPrintable(why));
    if (!windowWanted())
        return status;
    // Shown in the application's own event loop rather than a dialog's: the session's request
    // to end the program (EndRequest) quits that loop, and only that one.
    const std::unique_ptr<QDialog> shown = window(status, why);
    QObject::connect(shown.get(), &QDialog::finished, qApp, &QCoreApplication::quit);
    shown->show();
    QApplication::exec();
    return status;
}

} // namespace StartRefusal
