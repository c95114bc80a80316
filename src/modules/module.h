// CZeModule: everything the main window knows of one module, kept in the module's own
// folder: its index and code, its button on the window, its page titles and page-button
// bitmaps, its sheet, where it opens, and its load step (fetch the day's files once per run, read the server's
// study_download answer into its result holder, show its messages). Every module has
// one object, registered in module_table.cpp; the main window loops over them.
#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <vector>

class CZeServices;
class CZeSheet;

class CZeModule {
  public:
    static constexpr int kPageButtons = 4;

    virtual ~CZeModule() = default;

    // The module index (MODULE_VS ... MODULE_LC); the window's module buttons stand in a
    // column in this order.
    virtual int Index() const = 0;
    // The module's code ("VS" ... "LC").
    virtual std::string Code() const = 0;
    // The control id of the module's button on the window and its bitmap (four states).
    virtual int ButtonId() const = 0;
    virtual int ButtonBitmap() const = 0;
    // The title of page (CP949 or ASCII); empty when the page has none.
    virtual std::string PageTitle(int page) const = 0;
    // The bitmaps of the four page buttons (0: the button keeps its bitmap).
    virtual std::array<int, kPageButtons> PageBitmaps() const = 0;
    // A new sheet with the module's pages, on the window's services; nullptr for a module
    // without pages (its button does nothing).
    virtual CZeSheet* CreateSheet(CZeServices& services) const = 0;
    // Where the module opens when requested is asked for, once its data are loaded into
    // sheet (the one CreateSheet made); firstDisabled tells whether the first page button
    // is disabled.
    virtual int StartPage(CZeServices& services, CZeSheet& sheet, int requested, bool& firstDisabled) const;
    // The load step: fetches and loads the module's files into the records of sheet (the
    // one CreateSheet made) or, with Network off, reads them from folder, once per run.
    // Shows its own messages. Nonzero when the module's data are ready.
    virtual int LoadFiles(CZeServices& services, CZeSheet& sheet, const std::filesystem::path& folder) const = 0;
};

// The registered modules, in module order.
const std::vector<const CZeModule*>& RegisteredModules();
// The registered module of index, or nullptr.
const CZeModule* FindModule(int index);
