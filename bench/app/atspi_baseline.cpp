// The yardstick of bench_atspi: the leanest Qt program that shows a screen
// reader a list of the same nodes with the same names and descriptions. The
// texts are read once from a file (one node a line, "name<TAB>description",
// UTF-8) and kept as the toolkit's strings; each node's accessible object is
// made when a reader first asks for it and kept, its texts returned as they
// are. What is left is the toolkit's own bridge and the bus.
// Usage: atspi_baseline TEXTS
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFile>
#include <QWidget>

#include <cstdio>
#include <vector>

namespace {

class CNodeList : public QWidget {
public:
    QStringList m_names;
    QStringList m_descriptions;
};

class CNodeItem : public QAccessibleInterface {
public:
    CNodeItem(CNodeList* pList, int nIndex) : m_pList(pList), m_nIndex(nIndex) {}
    int Index() const { return m_nIndex; }

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_pList->windowHandle(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_pList); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return m_pList->m_names[m_nIndex];
        if (t == QAccessible::Description)
            return m_pList->m_descriptions[m_nIndex];
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        return s;
    }

private:
    CNodeList* m_pList;
    int m_nIndex;
};

class CNodeListAccessible : public QAccessibleWidget {
public:
    explicit CNodeListAccessible(CNodeList* pList) : QAccessibleWidget(pList, QAccessible::List), m_pList(pList) {}
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QStringLiteral("B+ tree") : QAccessibleWidget::text(t);
    }
    int childCount() const override { return static_cast<int>(m_pList->m_names.size()); }
    QAccessibleInterface* child(int nIndex) const override
    {
        if (nIndex < 0 || nIndex >= childCount())
            return nullptr;
        if (m_items.empty())
            m_items.resize(static_cast<size_t>(childCount()), 0);
        QAccessible::Id& id = m_items[static_cast<size_t>(nIndex)];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new CNodeItem(m_pList, nIndex));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* pChild) const override
    {
        const auto* pItem = dynamic_cast<const CNodeItem*>(pChild);
        return pItem ? pItem->Index() : -1;
    }

private:
    CNodeList* m_pList;
    mutable std::vector<QAccessible::Id> m_items;
};

QAccessibleInterface* Factory(const QString&, QObject* pObject)
{
    if (auto* pList = dynamic_cast<CNodeList*>(pObject))
        return new CNodeListAccessible(pList);
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("atspi-baseline"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: atspi_baseline TEXTS\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QAccessible::installFactory(Factory);
    CNodeList list;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        const qsizetype nTab = line.indexOf('\t');
        list.m_names << QString::fromUtf8(line.left(nTab));
        list.m_descriptions << QString::fromUtf8(nTab < 0 ? QByteArray() : line.mid(nTab + 1));
    }
    list.setWindowTitle(QStringLiteral("atspi-baseline"));
    list.resize(800, 600);
    list.show();
    return QApplication::exec();
}
