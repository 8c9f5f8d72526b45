// CObject and its run-time class records.
//
// Every class with DECLARE_DYNAMIC has one CRuntimeClass record that names
// it, gives its size and its base's record, and, with DECLARE_DYNCREATE, a
// factory that builds an object with the default constructor. Records are
// linked into one list at static initialisation, so that a class can also be
// found by name.
#pragma once

#include "wintypes.h"

class CObject;
class CDumpContext;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                 // 0xFFFF: not serialisable
    CObject* (*m_pfnCreateObject)(); // null: not creatable by record
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass;    // the list of every registered record

    // A new object made by the factory, or null when the class has none.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // The registered record with this class name, or null.
    static CRuntimeClass* FromName(const char* lpszClassName);
    static CObject* CreateObject(const char* lpszClassName);
};

// Links a record into the list of every record; one per class, at static initialisation.
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

class CObject {
public:
    static CRuntimeClass classCObject;
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;

    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    // Diagnostics: AssertValid checks the object's invariants (through
    // ASSERT, so only diagnostic builds check anything); Dump describes it.
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define DECLARE_DYNAMIC(class_name)                                                                                    \
public:                                                                                                                \
    static CRuntimeClass class##class_name;                                                                            \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                                  \
    DECLARE_DYNAMIC(class_name)                                                                                        \
    static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                                           \
    CRuntimeClass class_name::class##class_name = {#class_name,                   sizeof(class_name), wSchema, pfnNew, \
                                                   RUNTIME_CLASS(base_class_name), nullptr};                           \
    static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));                                                \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                                 \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                               \
    CObject* class_name::CreateObject() { return new class_name; }                                                     \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

// Downcast that checks the kind through the run-time class (null when it does not fit).
template <class T>
T* AfxDynamicDownCast(const CRuntimeClass* pClass, CObject* pObject)
{
    return pObject && pObject->IsKindOf(pClass) ? static_cast<T*>(pObject) : nullptr;
}
#define DYNAMIC_DOWNCAST(class_name, pObject) AfxDynamicDownCast<class_name>(RUNTIME_CLASS(class_name), pObject)
