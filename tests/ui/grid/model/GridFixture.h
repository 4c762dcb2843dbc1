// The grid controller on a real ZQuery1 over a temporary playlist file, with
// a view that stands in for the GTK one: its cell editor behaves like a
// one-line entry, and, registered as a listener, it records what the grid
// tells.
#pragma once

#include "ui/grid/model/GridController.h"

#include "data/PlaylistQueryFixture.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TField.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pe::test {

// The view the controller talks to, with a cell editor that behaves like a
// one-line entry: it inserts and deletes at its caret and asks the grid
// before every change.
class FakeView : public GridView, public GridListener {
public:
    explicit FakeView(GridController& grid) : grid_(grid) {}

    void ScrollStateChanged() override {}
    void EditorStateChanged() override
    {
        if (!grid_.EditorOpen()) {
            editorShown = false;
            return;
        }
        const bool opening = !editorShown;
        editorShown = true;
        if (opening || grid_.EditorText() != editorText) {
            editorText = grid_.EditorText();
            caret = static_cast<int>(editorText.size());
            allSelected = opening && grid_.EditorMode() == EditorOpenMode::SelectAll;
        }
    }
    void FocusGrid() override { ++focusRequests; }
    void LeaveGrid(bool forward) override { leaves += forward ? "forward" : "backward"; }
    // Like the real box, the confirmation takes the keyboard focus from the
    // grid while it is open and gives it back when answered.
    bool ConfirmDelete() override
    {
        ++confirmations;
        grid_.FocusLeft();
        grid_.FocusEntered();
        return answerOk;
    }
    void CopyToClipboard(const std::string& text) override { clipboard = text; }
    // What the grid told, one line per event; a user step's notices are
    // held between "[" and "]".
    void GridChanged(const GridEvent& event) noexcept override { events.push_back(Describe(event)); }
    void GridStepHeld(bool hold) noexcept override
    {
        holds += hold ? 1 : -1;
        if (hold ? holds == 1 : holds == 0)
            events.push_back(hold ? "[" : "]");
    }

    EditorCaret Caret() const
    {
        EditorCaret c;
        c.position = caret;
        c.length = static_cast<int>(editorText.size());
        c.hasSelection = allSelected && !editorText.empty();
        c.allSelected = c.hasSelection;
        return c;
    }

    // A key the grid left to the editor.
    void EditorKey(const GridKeyEvent& key)
    {
        switch (key.key) {
        case GridKey::Character:
            Insert(std::string(1, static_cast<char>(key.character)));
            break;
        case GridKey::Other:
            if (key.ctrl && key.character == 'v')
                Insert(pasteText);
            break;
        case GridKey::Backspace:
            if (allSelected)
                Erase(0, static_cast<int>(editorText.size()));
            else if (caret > 0)
                Erase(caret - 1, caret);
            break;
        case GridKey::Delete:
            if (allSelected)
                Erase(0, static_cast<int>(editorText.size()));
            else if (caret < static_cast<int>(editorText.size()))
                Erase(caret, caret + 1);
            break;
        case GridKey::Home:
            caret = 0;
            allSelected = false;
            break;
        case GridKey::End:
            caret = static_cast<int>(editorText.size());
            allSelected = false;
            break;
        case GridKey::Left:
            caret = allSelected ? 0 : std::max(0, caret - 1);
            allSelected = false;
            break;
        case GridKey::Right:
            caret = allSelected ? static_cast<int>(editorText.size())
                                : std::min(static_cast<int>(editorText.size()), caret + 1);
            allSelected = false;
            break;
        default:
            break;
        }
    }

    bool editorShown = false;
    std::string editorText;
    int caret = 0;
    bool allSelected = false;
    int focusRequests = 0;
    std::string leaves;
    int confirmations = 0;
    bool answerOk = true;
    std::string clipboard;
    std::string pasteText = "pasted";
    std::vector<std::string> events;
    int holds = 0;

private:
    void Insert(const std::string& text)
    {
        if (!grid_.EditorAcceptsText(text) || !grid_.EditorBeginChange())
            return;
        if (allSelected) {
            editorText.clear();
            caret = 0;
            allSelected = false;
        }
        editorText.insert(static_cast<std::size_t>(caret), text);
        caret += static_cast<int>(text.size());
        grid_.EditorTextChanged(editorText);
    }
    void Erase(int from, int to)
    {
        if (!grid_.EditorBeginChange())
            return;
        editorText.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        caret = from;
        allSelected = false;
        grid_.EditorTextChanged(editorText);
    }

    GridController& grid_;
};

inline std::string Dump(const test::Rows& rows)
{
    std::string out;
    for (const auto& row : rows) {
        if (!out.empty())
            out += ";";
        for (std::size_t i = 0; i < row.size(); ++i)
            out += (i ? "," : "") + (row[i] ? *row[i] : std::string("null"));
    }
    return out;
}

class GridFixture {
public:
    explicit GridFixture(int rows) : dbPath(dir.File("playlist.db"))
    {
        test::CreatePlaylist(dbPath, rows);
        data = std::make_unique<PlaylistQuery>(dbPath);
        std::vector<GridColumn> columns;
        for (const std::string& name : PlaylistFieldNames())
            columns.push_back({name, name, 0});
        grid.SetView(&view);
        grid.AddListener(&view);
        grid.SetColumns(columns);
        // "Fj" 13 pixels high, "MX" 16 wide, titles 7 pixels a character.
        grid.SetFontMetrics({13, 16, 96.0},
                            [](const std::string& s) { return 7 * static_cast<int>(s.size()); });
        grid.SetClientSize(600, 90);  // 18-pixel rows: titles and 4 full rows
        // As in the window, the edit box is bound before the grid: it hands
        // over its pending text first.
        box.SetDataSource(data->source);
        grid.SetDataSource(data->source);
    }
    ~GridFixture()
    {
        grid.RemoveListener(&view);
        grid.SetView(nullptr);
    }

    TDataSet& DataSet() { return *data->query; }
    std::string FileContents()
    {
        return Dump(
            test::QuerySql(dbPath, "SELECT PLID, ATitel, APfad, ARegist FROM PLIst ORDER BY ATitel, PLID"));
    }

    GridKeyEvent Key(GridKey key, bool ctrl = false, bool shift = false, char32_t c = 0)
    {
        GridKeyEvent e;
        e.key = key;
        e.ctrl = ctrl;
        e.shift = shift;
        e.character = c;
        return e;
    }

    void Press(const GridKeyEvent& key)
    {
        const GridKeyResult result = grid.KeyDown(key, view.Caret());
        if (result.caretToEnd) {
            view.allSelected = false;
            view.caret = static_cast<int>(view.editorText.size());
        }
        if (!result.handled && grid.EditorOpen())
            view.EditorKey(key);
    }

    // The middle of a cell of a visible row.
    std::pair<int, int> CellPoint(int row, int column)
    {
        const GridRect r = grid.Layout().CellRect(column, row - grid.TopRow());
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    // Runs one step of a case: a key name, a character, or an action.
    void Step(const std::string& step)
    {
        static const std::map<std::string, GridKeyEvent> keys = {
            {"Up", Key(GridKey::Up)},
            {"Down", Key(GridKey::Down)},
            {"PgUp", Key(GridKey::PageUp)},
            {"PgDn", Key(GridKey::PageDown)},
            {"Home", Key(GridKey::Home)},
            {"End", Key(GridKey::End)},
            {"C-Home", Key(GridKey::Home, true)},
            {"C-End", Key(GridKey::End, true)},
            {"Left", Key(GridKey::Left)},
            {"Right", Key(GridKey::Right)},
            {"Tab", Key(GridKey::Tab)},
            {"S-Tab", Key(GridKey::Tab, false, true)},
            {"Enter", Key(GridKey::Enter)},
            {"S-Enter", Key(GridKey::Enter, false, true)},
            {"F2", Key(GridKey::F2)},
            {"BS", Key(GridKey::Backspace)},
            {"Del", Key(GridKey::Delete)},
            {"C-Del", Key(GridKey::Delete, true)},
            {"Esc", Key(GridKey::Escape)},
            {"Ins", Key(GridKey::Insert)},
            {"C-C", Key(GridKey::LetterC, true)},
            {"C-V", Key(GridKey::Other, true, false, 'v')},
        };
        try {
            if (auto it = keys.find(step); it != keys.end()) {
                Press(it->second);
            } else if (step.size() == 1) {
                Press(Key(GridKey::Character, false, false, static_cast<char32_t>(step[0])));
            } else if (step.rfind("title:", 0) == 0) {
                // What the edit box does when the focus leaves it after typing.
                data->source->Edit();
                data->Field("ATitel").SetText(step.substr(6));
            } else if (step.rfind("plid:", 0) == 0) {
                // Another control setting the current row's PLID.
                data->source->Edit();
                data->Field("PLID").SetText(step.substr(5));
            } else if (step.rfind("boxtyped:", 0) == 0) {
                // Text typed in the edit box and not yet handed over.
                data->source->Edit();
                box.SetDataSource(data->source);
                box.pendingField = &data->Field("ATitel");
                box.pendingText = step.substr(9);
            } else if (step.rfind("query:", 0) == 0) {
                // Another control of the window acting on the query itself.
                static const std::map<std::string, void (TDataSet::*)()> actions = {
                    {"post", &TDataSet::Post},     {"cancel", &TDataSet::Cancel},
                    {"delete", &TDataSet::Delete}, {"append", &TDataSet::Append},
                    {"close", &TDataSet::Close},   {"open", &TDataSet::Open},
                };
                const auto action = actions.find(step.substr(6));
                if (action == actions.end())
                    FAIL() << "unknown step " << step;
                (data->query->*action->second)();
            } else if (step == "answer:cancel") {
                view.answerOk = false;
            } else if (step == "leave") {
                grid.FocusLeft();
            } else if (step == "tobox") {
                grid.FocusLeft(true);  // the edit box takes the focus
            } else {
                int a = 0, b = 0;
                char kind[16] = {};
                if (std::sscanf(step.c_str(), "%15[a-z]:%d,%d", kind, &a, &b) < 2)
                    FAIL() << "unknown step " << step;
                const std::string k = kind;
                if (k == "click" || k == "press" || k == "release" || k == "rclick") {
                    auto [x, y] = CellPoint(a, b);
                    const auto button = k == "rclick" ? GridMouseButton::Right : GridMouseButton::Left;
                    if (k != "release")
                        grid.MouseDown(x, y, button);
                    if (k != "press")
                        grid.MouseUp(x, y, button);
                } else if (k == "head") {
                    const GridRect r = grid.Layout().TitleRect(a);
                    grid.MouseDown(r.x + r.width / 2, r.y + r.height / 2, GridMouseButton::Left);
                    grid.MouseUp(r.x + r.width / 2, r.y + r.height / 2, GridMouseButton::Left);
                } else if (k == "wheel") {
                    grid.MouseWheel(a);
                } else if (k == "vscroll") {
                    grid.VerticalScrollTo(a);
                } else if (k == "size") {
                    grid.SetClientSize(a, b);  // the window made larger or smaller
                } else {
                    FAIL() << "unknown step " << step;
                }
            }
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
    }

    TempDir dir;
    std::string dbPath;
    std::unique_ptr<PlaylistQuery> data;
    GridController grid;
    FakeView view{grid};
    test::RecordingLink box;  // stands in for the edit box
    std::vector<std::string> errors;
};

}  // namespace pe::test
