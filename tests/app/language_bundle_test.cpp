/*
 * Tests loadLanguage and getText on the shared QmDownloaderModel instance. A string bundle is
 * parsed into languageTexts by id, entities are decoded and a repeated id keeps its later text.
 * Entries without an id, with empty text or with a lowercase element name are not stored, and
 * getText then returns the id itself. languageTexts is cleared before and after the test because
 * the instance outlives it.
 */
#include <gtest/gtest.h>

#include "app/QmDownloaderModel.h"
#include "support/test_support.h"

TEST(LanguageBundle, LoadsStringsById) {
    QmDownloaderModel& model = QmDownloaderModel::instance();
    model.languageTexts.clear();
    testing_support::LogCapture log;
    ASSERT_TRUE(model.loadLanguage(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<StringBundle ver=\"100\">\r\n"
                                   L"<String id=\"sure\">\x786E\x5B9A</String>\r\n"
                                   L"<String id=\"cancel\">first</String>\r\n"
                                   L"<String id=\"cancel\">A &amp; B</String>\r\n"
                                   L"<String>no id</String>\r\n"
                                   L"<String id=\"empty\"></String>\r\n"
                                   L"<string id=\"lower\">other name</string>\r\n"
                                   L"</StringBundle>"));
    EXPECT_TRUE(log.contains(L"load language length"));
    EXPECT_EQ(model.getText(L"sure"), L"\x786E\x5B9A");
    EXPECT_EQ(model.getText(L"cancel"), L"A & B");
    EXPECT_EQ(model.getText(L"empty"), L"empty");
    EXPECT_EQ(model.getText(L"lower"), L"lower");
    EXPECT_EQ(model.languageTexts.size(), 2u);

    // Text that is not a bundle, or is empty, is refused and logged with its length, and the texts
    // loaded before it stay in place.
    EXPECT_FALSE(model.loadLanguage(L"<a/><b/>"));
    EXPECT_TRUE(log.contains(L"language load from string error. length:8"));
    EXPECT_FALSE(model.loadLanguage(L""));
    EXPECT_EQ(model.getText(L"sure"), L"\x786E\x5B9A");  // a failed load keeps the texts
    model.languageTexts.clear();
}
