#include "appstyle_p.h"

#include "icoicon_p.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

#include <new>

namespace {

// The toolkit's style, except that the images of the extension buttons of
// menu and tool bars are read when they are first drawn. Such a button shows
// only when its bar is too short for its items; made with every bar, its
// image would be read at start-up through the toolkit's image readers, which
// load every image-format plugin installed before they read a file.
class CApplicationStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* pOption,
                       const QWidget* pWidget) const override
    {
        if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(standardIcon, pOption, pWidget);
        const Qt::LayoutDirection direction =
            pOption ? pOption->direction : (pWidget ? pWidget->layoutDirection() : QGuiApplication::layoutDirection());
        // Asked from inside the toolkit, where no exception may pass: without
        // the memory to defer it, the image is read now.
        try {
            QPointer<QStyle> pBase(baseStyle());
            return AfxDeferredIcon([pBase, standardIcon, direction] {
                if (!pBase)
                    return QIcon();
                QStyleOption option;
                option.direction = direction;
                return pBase->standardIcon(standardIcon, &option, nullptr);
            });
        } catch (const std::bad_alloc&) {
            return QProxyStyle::standardIcon(standardIcon, pOption, pWidget);
        }
    }
};

} // namespace

void AfxInstallApplicationStyle()
{
    // Once for each application: the style goes with the application that
    // owns it. (Asking QApplication::style() here would make the default
    // style only for it to be replaced.)
    static QPointer<QStyle> s_pStyle;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || s_pStyle)
        return;
    // Without a style of its own to stand in front of, the proxy takes the
    // one the application would (the -style option, QT_STYLE_OVERRIDE, the
    // desktop's).
    s_pStyle = new CApplicationStyle;
    QApplication::setStyle(s_pStyle);
}

QString AfxStyleName(const QStyle* pStyle)
{
    while (const auto* pProxy = qobject_cast<const QProxyStyle*>(pStyle))
        pStyle = pProxy->baseStyle();
    return pStyle ? pStyle->name() : QString();
}
