#pragma once

#include <QWidget>

/// A view that listens for "reverseGeocoderDidFinished" for as long as it lives
/// and does nothing with it (nothing posts it yet).
class FQLocationView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQLocationView)
public:
    explicit FQLocationView(QWidget *parent = nullptr);
    ~FQLocationView() override;
};
