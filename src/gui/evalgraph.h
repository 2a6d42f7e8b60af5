#pragma once
// CDlgEvalGraph: the evaluation of every ply as a line with dots over the move number, Black's
// advantage upwards, the score axis labelled, the shown ply marked; a click chooses a ply.
#include <QWidget>
#include <functional>
#include <vector>

namespace marovan {

class CSettings;

class CDlgEvalGraph : public QWidget {
    Q_OBJECT
public:
    // The x scale: 150 plies, or for more than 150 values (count / 50) x 50 + 50.
    static int ScaleFor(int count);

    // Geometry and visibility are kept in `settings` (EVAL_GRAPH_*); may be null in tests.
    explicit CDlgEvalGraph(CSettings* settings, QWidget* parent = nullptr);

    void SetValues(const std::vector<int>& values);
    // The value of move `move` (the count becomes move + 1).
    void AddValue(int move, int value);
    void SetHandicap(bool handicap);
    // The ply the board shows, marked by a vertical line.
    void SetCurrentPly(int ply);
    int CurrentPly() const { return m_nCurrentPly; }
    // Called with the ply nearest to a click.
    void SetPlyHandler(std::function<void(int ply)> handler) { m_OnPly = std::move(handler); }
    // The ply whose column is nearest to x in a client area w wide.
    static int PlyAt(int x, int scale, int w);
    int Scale() const { return m_nScale; }
    int Count() const { return static_cast<int>(m_values.size()); }
    // Command 32831.
    void ShowGraph(bool show);

    // Where value v of move i is drawn in a client area of w x h.
    static int X(int i, int scale, int w) { return i * (w - 32) / scale + 16; }
    static int Y(int v, int h);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void StoreGeometry();
    void RestoreGeometry();

    CSettings* m_pSettings;
    std::vector<int> m_values;
    int m_nScale = 150;
    bool m_bHandicap = false;
    int m_nCurrentPly = -1;
    std::function<void(int)> m_OnPly;
};

}  // namespace marovan
