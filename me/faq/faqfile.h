#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QList>
#include <QString>

/// One question of the FAQ file: the question ("subTitle") and its answer ("desc").
struct FaqQuestion {
    QString subTitle;
    QString desc;
};

/// One section of the FAQ file: its heading and its questions.
struct FaqSection {
    QString title;
    QList<FaqQuestion> content;
};

namespace FaqFile {

/// BackgroundWork's label of parse(), wherever it is called from.
inline constexpr QLatin1StringView kRowsBuiltLabel{"faq rows built"};

/// The web host's path of the FAQ file.
QString path();

/// The sections of a FAQ file's text: its "info" list. Anything that is not JSON, an "info"
/// that is not a list, and sections or questions that are not objects give nothing (the
/// rest is kept); a missing text reads as empty.
QList<FaqSection> parse(QByteArrayView json);

} // namespace FaqFile
