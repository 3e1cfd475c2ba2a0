/*
 * Follows an inline edit through ValueEditor: begin() loads the current value as the draft,
 * setDraft() changes it, and commit() returns the cleaned text or cancel() drops it.
 */
#include "KeltoUI/Design/ValueEditor.h"

#include <gtest/gtest.h>

using namespace keltoui;

TEST(ValueEditorTest, SavingTrimsBlanksAndLineBreaks) {
    struct Case {
        QString draft;
        QString saved;
    } cases[] = {
        {"  Ada Lovelace \n", "Ada Lovelace"},
        {"\t\u00a0Ada\u2028", "Ada"},
        {"   ", ""},
        {"", ""},
        {"a  b", "a  b"},
        // Pasted tabs and breaks inside a value become spaces: a row holds one line.
        {"Ada\tLovelace\r\nKing", "Ada Lovelace  King"},
        {QStringLiteral("Ada\u2028King"), "Ada King"},
    };
    for (const Case& c : cases) {
        ValueEditor editor;
        // The old value differs from every expected result, so an empty draft is seen to save as
        // empty and not fall back to it.
        editor.begin("old");
        editor.setDraft(c.draft);
        EXPECT_EQ(editor.commit(), c.saved);
        EXPECT_FALSE(editor.editing());
    }
}

TEST(ValueEditorTest, EveryEditStartsFromTheCurrentValue) {
    ValueEditor editor;
    EXPECT_FALSE(editor.editing());
    editor.begin("Ada");
    EXPECT_TRUE(editor.editing());
    EXPECT_EQ(editor.draft(), "Ada");
    editor.setDraft("abandoned");
    // The abandoned draft must not show up in the next edit.
    editor.cancel("Ada");
    EXPECT_FALSE(editor.editing());
    editor.begin("Ada");
    EXPECT_EQ(editor.draft(), "Ada");
}
