/*
 * Checks how the GPS format dialog turns a format record into controls and back. Two tests run it
 * modally through ChangeGPSFormat, with a scoped answer acting as the user, and compare the
 * returned code and the record: 7 for OK without a change, 1 for OK after one, 2 for cancel. The
 * third builds the dialog directly and clicks its controls, reading the enabled states and the
 * sample text after each step.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <string>

#include "dialogs/dialogs/gps_config_dlg.h"
#include "dialogs/modal_run.h"

namespace Orlo {
namespace {

// A modal answer for one block, removed as the block ends.
using ModalAnswerScope = CScopedModalAnswer;

TEST(GPSFormatDialog, OkWithoutChangeReturnsSevenAndKeepsTheBytes) {
    ModalAnswerScope answer([](QDialog& d) { d.accept(); });
    std::string record = kDefaultGPSFormat;
    EXPECT_EQ(ChangeGPSFormat(record), 7);
    EXPECT_EQ(record, kDefaultGPSFormat);
}

TEST(GPSFormatDialog, OkAfterAChangeStoresTheNewRecordCancelKeepsIt) {
    {
        // Each answer lives in its own block, so the first is gone before the second dialog opens.
        ModalAnswerScope answer([](QDialog& d) {
            auto& dialog = dynamic_cast<DlgGPSConfig&>(d);
            dialog.HemisphereCombo()->setCurrentIndex(1);
            dialog.UTMCheck()->click();
            d.accept();
        });
        std::string record = kDefaultGPSFormat;
        EXPECT_EQ(ChangeGPSFormat(record), 1);
        EXPECT_EQ(record, R"(1,1,1,5,1,23,1,1,2,", ","Lat: ","Long: ","E: ","N: ","Z: ")");
    }
    {
        ModalAnswerScope answer([](QDialog& d) {
            // The change before the cancel matters: it shows that an edit is dropped, not merely
            // that nothing was edited.
            dynamic_cast<DlgGPSConfig&>(d).LatLongCheck()->click();
            d.reject();
        });
        std::string record = kDefaultGPSFormat;
        EXPECT_EQ(ChangeGPSFormat(record), 2);
        EXPECT_EQ(record, kDefaultGPSFormat);
    }
}

TEST(GPSFormatDialog, ControlsFollowTheRecordAndTheSampleFollowsTheControls) {
    DlgGPSConfig dialog(kDefaultGPSFormat);
    EXPECT_TRUE(dialog.LatLongCheck()->isChecked());
    EXPECT_TRUE(dialog.DecimalRadio()->isChecked());
    EXPECT_EQ(dialog.HemisphereCombo()->currentIndex(), 2);
    EXPECT_FALSE(dialog.UTMCheck()->isChecked());
    EXPECT_FALSE(dialog.ZoneLetterCheck()->isEnabled());
    EXPECT_FALSE(dialog.EllipsoidCombo()->isEnabled());
    EXPECT_EQ(dialog.EllipsoidCombo()->count(), 23);
    EXPECT_EQ(dialog.EllipsoidCombo()->currentIndex(), 22);
    // The last decimal of each angle is left open, while the anchors rule out any UTM text beside
    // the angles.
    EXPECT_TRUE(dialog.SampleText().contains(
        QRegularExpression(QStringLiteral(R"(^Lat: 43\.642567\d N, Long: 79\.387123\d W$)"))))
        << dialog.SampleText().toStdString();

    dialog.LatLongCheck()->click();
    EXPECT_FALSE(dialog.HemisphereCombo()->isEnabled());
    dialog.UTMCheck()->click();
    EXPECT_TRUE(dialog.ZoneLetterCheck()->isEnabled());
    EXPECT_FALSE(dialog.EllipsoidCombo()->isEnabled());
    EXPECT_TRUE(dialog.SampleText().startsWith(QStringLiteral("E: "))) << dialog.SampleText().toStdString();

    // Latitude and longitude come back on first, because the degree sign looked for below belongs
    // to their part of the sample.
    dialog.LatLongCheck()->click();
    dialog.DegMinSecRadio()->click();
    EXPECT_TRUE(dialog.SampleText().contains(QChar(0xB0))) << dialog.SampleText().toStdString();
}

}  // namespace
}  // namespace Orlo
