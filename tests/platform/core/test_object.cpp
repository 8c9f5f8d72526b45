/*
 * Exercises run-time class records, dumping and debug diagnostics on a small hierarchy under
 * CCmdTarget. One class is declared dynamic and the other creatable, so the same factory call can
 * be seen to give an object for one and null for the other. The diagnostics tests are built in
 * debug builds only. They install a hook that collects into a local vector and put the previous
 * hook back before looking at what arrived.
 */
#include "cmdtarget.h"
#include "diag.h"
#include "dumpcontext.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace {

class CAnimal : public CCmdTarget {
    DECLARE_DYNAMIC(CAnimal)
};
IMPLEMENT_DYNAMIC(CAnimal, CCmdTarget)

class CDog : public CAnimal {
    DECLARE_DYNCREATE(CDog)
public:
    void AssertValid() const override
    {
        CAnimal::AssertValid();
        ASSERT(m_nLegs == 4);
    }
    int m_nLegs = 4;
};
IMPLEMENT_DYNCREATE(CDog, CAnimal)

} // namespace

TEST(RuntimeClass, RecordsNameSizeBaseAndFactory)
{
    const CRuntimeClass* pClass = RUNTIME_CLASS(CDog);
    EXPECT_STREQ(pClass->m_lpszClassName, "CDog");
    EXPECT_EQ(pClass->m_nObjectSize, static_cast<int>(sizeof(CDog)));
    EXPECT_EQ(pClass->m_pBaseClass, RUNTIME_CLASS(CAnimal));
    EXPECT_TRUE(pClass->IsDerivedFrom(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(RUNTIME_CLASS(CAnimal)->IsDerivedFrom(pClass));

    std::unique_ptr<CObject> pOb(pClass->CreateObject());
    ASSERT_NE(pOb, nullptr);
    EXPECT_EQ(pOb->GetRuntimeClass(), pClass);
    EXPECT_TRUE(pOb->IsKindOf(RUNTIME_CLASS(CAnimal)));
    EXPECT_TRUE(pOb->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_EQ(RUNTIME_CLASS(CAnimal)->CreateObject(), nullptr); // dynamic, not creatable
}

TEST(RuntimeClass, FindsClassesByName)
{
    EXPECT_EQ(CRuntimeClass::FromName("CDog"), RUNTIME_CLASS(CDog));
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
    std::unique_ptr<CObject> pOb(CRuntimeClass::CreateObject("CDog"));
    EXPECT_NE(DYNAMIC_DOWNCAST(CDog, pOb.get()), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CDog, static_cast<CObject*>(nullptr)), nullptr);
}

TEST(Dump, DescribesTheObjectByClassName)
{
    std::ostringstream out;
    CDumpContext dc(&out);
    CDog dog;
    dc << dog;
    // rfind with position 0 matches at the very start or not at all; the address that follows
    // differs from run to run and is left out.
    EXPECT_EQ(out.str().rfind("a CDog at ", 0), 0u) << out.str();
}

#ifdef _DEBUG
TEST(Diagnostics, AssertionsReachTheHookWithFileAndLine)
{
    std::vector<AfxAssertReport> reports;
    AfxAssertHook old = AfxSetAssertHook([&](const AfxAssertReport& r) {
        // FALSE lets the run go on after a failed assertion, so both failures below are reached
        // and two reports arrive.
        reports.push_back(r);
        return FALSE;
    });
    CDog dog;
    dog.m_nLegs = 3;
    ASSERT_VALID(&dog);
    ASSERT(1 + 1 == 3);
    // The hook refers to the local vector, so it is taken out before ASSERT_EQ, which may leave
    // the test early.
    AfxSetAssertHook(std::move(old));

    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].message, "m_nLegs == 4");
    EXPECT_NE(std::string(reports[0].pszFile).find("test_object.cpp"), std::string::npos);
    EXPECT_EQ(reports[1].message, "1 + 1 == 3");
}

TEST(Diagnostics, TraceGoesToTheSinkInUtf8)
{
    std::vector<AfxTraceRecord> records;
    AfxTraceSink old = AfxSetTraceSink([&](const AfxTraceRecord& r) { records.push_back(r); });
    TRACE("plain %d\n", 7);
    ATLTRACE2(traceGeneral, 0, u"도구 모음을 만들지 못했습니다. %s\n", u"굴림체");
    // Level 3 is too detailed to reach the sink, hence two records and not three.
    ATLTRACE2(traceGeneral, 3, "too detailed\n");
    AfxSetTraceSink(std::move(old));

    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "plain 7\n");
    EXPECT_STREQ(records[1].pszCategory, "General");
    EXPECT_EQ(records[1].nLevel, 0u);
    EXPECT_EQ(records[1].message, "도구 모음을 만들지 못했습니다. 굴림체\n");
    EXPECT_GT(records[1].nLine, 0);
}
#endif
