// Loads arbitrary bytes as a document, walks every node reading names, texts and attributes, removes a
// node and serialises what is left.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/xml/xml_dom.h"
#include "testing/fuzz_private_dir.h"

namespace {
std::string g_file;

void Walk(Orlo::CXmlDom& dom, int depth) {
    if (depth > 64) return;
    char buf[256];
    int size = sizeof buf;
    dom.GetNodeName(buf, &size);
    size = sizeof buf;
    dom.GetNodeText(buf, &size);
    dom.NodeAttribute("version");
    if (dom.MoveToFirstChildNode(nullptr) == 1) {
        do Walk(dom, depth + 1);
        while (dom.MoveToNextSiblingNode(nullptr) == 1);
        dom.MoveToParentNode(nullptr);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The document is read from a file: one in a private folder that goes when the process ends.
    g_file = (Orlo::Testing::FuzzPrivateDir("fuzz_xml_dom") / "input.xml").string();
    if (const char* seeds = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        std::ofstream(std::filesystem::path(seeds) / "seed1.xml")
            << "<?xml version=\"1.0\"?><ORLO_JQL version=\"1.1.0\"><!--c--><Data version=\"1.1.0\">"
               "<Line name=\"L1\"><DataFile name=\"A\" seq=\"1\" ext=\"HD+DT1\"/></Line></Data></ORLO_JQL>";
        std::ofstream(std::filesystem::path(seeds) / "seed2.xml")
            << "<!DOCTYPE r [<!ENTITY e \"x\">]><r a='&amp;&e;'><![CDATA[z]]><?pi d?></r>";
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(g_file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Orlo::CXmlDom dom;
    if (dom.LoadFile(g_file.c_str()) != 1) return 0;
    dom.MoveToRootNode();
    Orlo::XmlNodeHandle h = dom.GetCurrentNodeHandle();
    Walk(dom, 0);
    if (dom.MoveToFirstChildNode(nullptr) == 1) dom.RemoveCurrentNode();
    dom.MoveToHandleNode(h);
    dom.Serialize();
    return 0;
}
