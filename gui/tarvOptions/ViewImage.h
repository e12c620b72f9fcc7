#pragma once

#include <QPixmap>
#include <QWidget>

// The preview of the panorama's background picture: the pixmap scaled to fit
// with its aspect ratio kept, centred, inside a thin frame.
class ViewImage : public QWidget
{
    Q_OBJECT
public:
    explicit ViewImage(QWidget* parent = nullptr);
    ~ViewImage() override;

    // A pixmap with no width or no height clears the preview; otherwise the
    // preview shows a copy of it.
    void SetImage(QPixmap image);
    // Shows nothing, not even the frame.
    void Clear();
    // The width the picture takes when scaled to the widget's height,
    // trunc(H / (ph / pw)); 0 while there is no picture.
    int GetWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPixmap m_image;
};
