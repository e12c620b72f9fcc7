#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>

class QOpenGLWidget;

// Whether an OpenGL view has the context it draws with. Qt makes a view's
// context when the view is first shown; on a display without OpenGL (a
// virtual machine, a remote X session, a driver that was reset) it cannot,
// and every frame the view asks for would only fail again in the window's
// composition. A view whose context is missing stops its frame tick (its
// owner asks failed()), says so once in the log and in its own area, and
// leaves the next attempt to its next show. GUI thread only.
class GLViewCheck : public QObject
{
    Q_OBJECT
public:
    // `what` names the view in the log and in its area ("panorama").
    GLViewCheck(QOpenGLWidget* view, const QString& what);

    // After the view's show: whether the view can draw. True too while Qt
    // has not tried to make the context yet. While it cannot, the view's
    // resizes pass it by (Qt would try to make the context at each one):
    // the next attempt waits for the next show.
    bool check();
    bool failed() const { return m_failed; }
    // Whether the log was told (once for the life of the view).
    bool told() const { return m_told; }
    // The text shown in the view's area while it cannot draw; null while
    // it never failed.
    const QLabel* notice() const { return m_notice; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QOpenGLWidget* m_view;
    QString m_what;
    QPointer<QLabel> m_notice;
    bool m_failed = false;
    bool m_told = false;
};
