// A grid on the test playlist in a real window under the virtual X server,
// shared by the grid's view tests and its accessible's tests: the grid shows
// every column, has the keyboard focus, and records the errors its handlers
// report.
#pragma once

#include "data/PlaylistQueryFixture.h"
#include "support/TestSupport.h"
#include "ui/GtkTestWindow.h"
#include "ui/grid/view/TDBGrid.h"
#include "ui/widgets/ErrorSink.h"
#include "ui/widgets/MessageBox.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace pe::test {

class GridWindowTest : public ::testing::Test {
protected:
    // Skipping here, not in Build, keeps the test body from running on.
    void SetUp() override
    {
        if (!HaveDisplay())
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override
    {
        SetErrorHandler(nullptr);
        SetMessageBoxHook(nullptr);
        data.reset();
        window.reset();
    }
    void Build(int rows)
    {
        CreatePlaylist(dbPath, rows);
        data = std::make_unique<PlaylistQuery>(dbPath);
        grid = new TDBGrid(data->form.get());
        grid->SetName("DBGrid1");
        std::vector<GridColumn> columns;
        for (const std::string& name : PlaylistFieldNames())
            columns.push_back({name, name, 0});
        grid->Controller().SetColumns(columns);
        grid->SetDataSource(data->source);
        grid->SetBounds(144, 88, 640, 104);
        window = std::make_unique<GtkTestWindow>();
        window->Put(grid->Widget(), 144, 88);
        window->Show();
        gtk_widget_grab_focus(grid->DrawingArea());
        Pump();
        SetErrorHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                errors.push_back(e.what());
            }
        });
    }
    void Key(guint keyval, GdkModifierType state = static_cast<GdkModifierType>(0))
    {
        window->Key(keyval, state);
    }

    TempDir dir;
    std::string dbPath = dir.File("playlist.db");
    std::unique_ptr<PlaylistQuery> data;
    TDBGrid* grid = nullptr;  // owned by data's form
    std::unique_ptr<GtkTestWindow> window;
    std::vector<std::string> errors;
};

}  // namespace pe::test
