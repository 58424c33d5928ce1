#pragma once
// The lamp 「次、止まります」 of the display unit, lit red once a passenger has
// pressed the stop button; unlit it is not drawn.
#include <QWidget>

namespace app {

class StopLamp : public QWidget {
    Q_OBJECT
public:
    explicit StopLamp(QWidget* parent);
    void setLit(bool lit);
    bool lit() const { return lit_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool lit_ = false;
};

}  // namespace app
