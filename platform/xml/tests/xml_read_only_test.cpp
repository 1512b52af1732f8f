// A document loaded from a file its owner may not write is saved back nowhere, whoever runs the program:
// the owner's write bit decides, as for every save of the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/xml/xml_dom.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

TEST(XmlReadOnly, ReadOnlyFileIsRefusedWithAndWithoutAPath) {
    ScratchDir dir;
    const fs::path file = dir / "grid.jql";
    const std::string bytes = "<?xml version=\"1.0\"?><ORLO_JQL><Data/></ORLO_JQL>";
    WriteFileBytes(file, bytes);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);

    Orlo::CXmlDom dom;
    ASSERT_EQ(dom.LoadFile(file.c_str()), 1);
    EXPECT_EQ(dom.SaveFile(nullptr), Orlo::kXmlNotWritable);
    EXPECT_EQ(dom.SaveFile(file.c_str()), Orlo::kXmlNotWritable);
    EXPECT_EQ(ReadFileBytes(file), bytes);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));

    // Made writable again, the same document saves.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    Orlo::CXmlDom writable;
    ASSERT_EQ(writable.LoadFile(file.c_str()), 1);
    EXPECT_EQ(writable.SaveFile(nullptr), Orlo::kXmlSaved);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
