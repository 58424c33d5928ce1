#pragma once
// The passengers' stop request (降車ボタン): one request per stop. The lamp
// 「次、止まります」 lights at the first press and goes out when the board
// steps to another stop; further presses before that change nothing.
namespace app {

class StopRequest {
public:
    // A press while the board shows `row` (1-based; 0 when no route is set,
    // which ignores the press). True when this press lit the lamp, so the
    // chime plays once per stop.
    bool press(int row) {
        if (row <= 0 || lit_) return false;
        lit_ = true;
        row_ = row;
        return true;
    }
    // The board now shows `row`: the lamp goes out at any other stop, and
    // when nothing is shown (0).
    void boardShows(int row) {
        if (lit_ && row != row_) lit_ = false;
    }
    void clear() { lit_ = false; }
    bool lit() const { return lit_; }

private:
    bool lit_ = false;
    int row_ = 0;
};

}  // namespace app
