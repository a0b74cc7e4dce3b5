// QtPositioning behind the location source, built as a plugin so that its library loads
// only when a location is first asked for.
#include "positionsourceplugin.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>

namespace {

/// QtPositioning's default source.
class QtPositionSource final : public PositionBackend
{
public:
    // Takes over the source and connects both signals before anyone can call startUpdates, so its
    // first report already has somewhere to go. m_source must not be null, as every method uses it
    // unchecked.
    QtPositionSource(std::unique_ptr<QGeoPositionInfoSource> source, PositionSourcePlugin::Deliver deliver,
                     PositionSourcePlugin::Fail fail)
        : m_source(std::move(source))
    {
        // The source is both sender and context, so the connection goes with it and no callback
        // runs after this object has destroyed it.
        QObject::connect(m_source.get(), &QGeoPositionInfoSource::positionUpdated, m_source.get(),
                         [deliver = std::move(deliver)](const QGeoPositionInfo &info) {
                             PositionFix fix;
                             fix.coordinate = {info.coordinate().latitude(), info.coordinate().longitude()};
                             // A report without this attribute keeps the struct's -1, which stands
                             // for no accuracy given.
                             if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
                                 fix.horizontalAccuracy = info.attribute(QGeoPositionInfo::HorizontalAccuracy);
                             fix.timestamp = info.timestamp();
                             deliver(fix);
                         });
        QObject::connect(m_source.get(), &QGeoPositionInfoSource::errorOccurred, m_source.get(),
                         [fail = std::move(fail)](QGeoPositionInfoSource::Error error) {
                             // Only AccessError becomes AccessDenied; any other code, such as
                             // ClosedError, becomes Other.
                             fail(error == QGeoPositionInfoSource::AccessError ? PositionSource::Error::AccessDenied
                                                                               : PositionSource::Error::Other);
                         });
    }

    void startUpdates() override { m_source->startUpdates(); }
    void stopUpdates() override { m_source->stopUpdates(); }

private:
    std::unique_ptr<QGeoPositionInfoSource> m_source;
};

} // namespace

/// The positioning plugin's root object.
class PositioningPlugin final : public QObject, public PositionSourcePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KorvanePositionSourcePlugin_iid)
    Q_INTERFACES(PositionSourcePlugin)
public:
    std::unique_ptr<PositionBackend> createDefaultSource(Deliver deliver, Fail fail) override
    {
        // Made without a QObject parent, so the unique_ptr is the sole owner and nothing else
        // deletes the source.
        std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
        // Passing the null on here is what lets QtPositionSource do without null checks.
        if (!source)
            return nullptr;
        return std::make_unique<QtPositionSource>(std::move(source), std::move(deliver), std::move(fail));
    }
};

#include "qtpositionsource.moc"
