// No reader attached: our own usb library finds no HID reader and takes no byte.
#include "keytool_fixture.h"

#include <QRegularExpression>

using namespace keytool_test;

class KeytoolWithoutReader : public KeytoolTest {
protected:
    // Leaves out KeytoolTest::SetUp, so the window is only built and shown. Every helper searches
    // window_, so it must be set before the first click.
    void SetUp() override
    {
        window_ = std::make_unique<keytool::KeyChangeWindow>();
        window_->show();
    }
};

TEST_F(KeytoolWithoutReader, ReadOfAllLogsSixteenRedLines)
{
    chooseSector("ALL");
    click("Button1");
    const QStringList red = redLogLines();
    ASSERT_EQ(red.size(), 16);
    for (int sector = 0; sector < 16; ++sector) {
        EXPECT_TRUE(red[sector].contains(QRegularExpression(
            QString("^Error\\.\\.\\.no data receive,the block is %1     %2$").arg(sector).arg(kTimePattern))))
            << red[sector].toStdString();
    }
    // Each failing sector replaces the caption, so the caption left at the end is the one for the
    // last sector, 15.
    EXPECT_EQ(panelCaption(), "no data receive,the block is  15");
    EXPECT_EQ(panelColour(), keytool::panel_colour::Red);
}

TEST_F(KeytoolWithoutReader, WriteOfAllEndsAtTheFirstSector)
{
    chooseSector("ALL");
    click("Button2");
    // Read goes on through all 16 sectors, but Write of ALL stops after its first failure. That
    // leaves one red line, block 0 in the caption and a panel that keeps blinking.
    ASSERT_EQ(redLogLines().size(), 1);
    EXPECT_TRUE(redLogLines().front().contains(
        QRegularExpression(QString("^error\\.\\.\\.no data receive\\.\\.\\.!     %1$").arg(kTimePattern))));
    EXPECT_EQ(panelCaption(), "no data receive!block is 0");
    EXPECT_EQ(panelColour(), keytool::panel_colour::Red);
    EXPECT_TRUE(panelBlinking());
}
