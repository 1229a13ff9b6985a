// The desktop step's plan: which folders, registrations and objects an install makes, where
// each goes and what decides whether it is skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/desktop/objectplan.h"
#include "tests/install/desktop/groups.h"

namespace {

using desktop_test::SetGroups;

std::string KindName(DesktopStep::Kind k) {
    switch (k) {
    case DesktopStep::Folder: return "folder";
    case DesktopStep::RegisterClass: return "register";
    case DesktopStep::ProgramObject: return "program";
    case DesktopStep::ClassObject: return "object";
    }
    return "?";
}

// One line a step: kind, class, title, location (and the module of a registration).
std::vector<std::string> Describe(const std::vector<DesktopStep>& plan) {
    std::vector<std::string> out;
    for (const DesktopStep& s : plan)
        out.push_back(KindName(s.kind) + " " + s.className + " \"" + s.title + "\" in " + s.location +
                      (s.module.empty() ? "" : " from " + s.module));
    return out;
}

TEST(DesktopPlan, TheToolsAloneOnE) {
    SetGroups({'C', 0, 0}, {'D', 0, 0}, {'E', 1, 1});
    std::vector<DesktopStep> plan = PlanDesktopObjects();
    EXPECT_EQ(Describe(plan), (std::vector<std::string>{
                                  "folder QZFolder \"Brenvik 2.1\" in <QZ_DESKTOP>",
                                  "folder QZFolder \"GX Development Tools\" in <BK_BRENVIK>",
                                  "program QZProgram \"Rapidex\" in <BK_DEVINFO>",
                                  "program QZProgram \"Resource Compiler\" in <BK_DEVTOOLS>",
                                  "program QZProgram \"Dialog Editor\" in <BK_DEVTOOLS>",
                                  "program QZProgram \"Icon Editor\" in <BK_DEVTOOLS>",
                                  "register QZKlist \"\" in  from E:\\BRENVK21\\DLL\\QZCLSLST.DLL",
                                  "object QZKlist \"QZ Class List\" in <BK_DEVTOOLS>",
                                  "register QZShadow \"\" in  from E:\\BRENVK21\\DLL\\",
                                  "object QZShadow \"Brenvik Read Me\" in <BK_BRENVIK>",
                              }));
    // Folders are made only when their id is missing; programs only when theirs is, after an
    // object of the same title in the group's folder has gone.
    EXPECT_EQ(plan[0].objectId, "<BK_BRENVIK>");
    EXPECT_EQ(plan[0].setup, "OBJECTID=<BK_BRENVIK>;ICONFILE=E:\\BRENVK21\\ICON\\UTILS.ICO;");
    EXPECT_EQ(plan[1].objectId, "<BK_DEVTOOLS>");
    EXPECT_EQ(plan[2].objectId, "<BK_RAPIDEX>");
    EXPECT_EQ(plan[2].titleFolder, "<BK_DEVTOOLS>");   // looked for in its group's folder
    EXPECT_EQ(plan[7].setup, "NODELETE=NO;OBJECTID=<BK_CLIST>;");
    EXPECT_EQ(plan[7].objectId, "");                    // made again on every install
    EXPECT_EQ(plan[9].setup, "ICONFILE=E:\\BRENVK21\\;SHADOWID=E:\\BRENVK21\\READ.ME;OBJECTID=<BK_BKREADME>;");
}

TEST(DesktopPlan, EveryTickedGroupWhetherSelectedOrNot) {
    SetGroups({'C', 0, 1}, {'D', 0, 0}, {'E', 1, 1});
    std::vector<DesktopStep> plan = PlanDesktopObjects();
    int folders = 0, shadows = 0, registrations = 0;
    for (const DesktopStep& s : plan) {
        folders += s.kind == DesktopStep::Folder;
        shadows += s.className == "QZShadow" && s.kind == DesktopStep::ClassObject;
        registrations += s.kind == DesktopStep::RegisterClass;
    }
    EXPECT_EQ(folders, 3);         // the kit's, the samples', the tools'
    EXPECT_EQ(shadows, 2);         // one a group; the last one made stays
    EXPECT_EQ(registrations, 4);   // the car and a shadow, the class list and a shadow
    EXPECT_EQ(plan.size(), 1u + (1u + 31u + 2u) + (1u + 6u + 2u));
    // Nothing ticked: the kit's folder alone.
    SetGroups({'C', 1, 0}, {'D', 1, 0}, {'E', 1, 0});
    EXPECT_EQ(Describe(PlanDesktopObjects()), std::vector<std::string>{"folder QZFolder \"Brenvik 2.1\" in <QZ_DESKTOP>"});
}

}  // namespace
