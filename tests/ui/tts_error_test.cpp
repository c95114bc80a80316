#include "ui/tts_error.h"

#include "text/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ShowTtsError, ShowsTheCodesTextWithAnOkButton) {
    struct Shown {
        std::string text;
        unsigned type;
    };
    std::vector<Shown> shown;
    MessageBoxHandler old = SetMessageBoxHandler([&](const std::string& text, unsigned type) {
        shown.push_back({text, type});
        return IDOK;
    });
    // The last text carries its own code.
    const std::pair<int, const char*> cases[] = {
        {-3, "Connect Error"}, {-9, "Result Error"}, {-15, "Abnormal Error"}, {-16, "Undefined Error errno(-16)"}};
    for (auto [code, text] : cases) {
        shown.clear();
        ShowTtsError(code);
        ASSERT_EQ(shown.size(), 1u) << code;
        EXPECT_EQ(shown[0].text, text);
        EXPECT_EQ(shown[0].type, static_cast<unsigned>(MB_OK));
    }
    SetMessageBoxHandler(std::move(old));
}
