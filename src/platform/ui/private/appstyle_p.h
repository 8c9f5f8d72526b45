// Private to the platform: the application's style, the toolkit's own one
// (Fusion unless -style or QT_STYLE_OVERRIDE names another) with what the
// program changes in it.
#pragma once

class QStyle;
class QString;

// Makes the style the application's, once there is an application of
// widgets; call it before the first widget is made.
void AfxInstallApplicationStyle();

// The name of the style a widget is drawn in (QStyleFactory's key), looking
// through the proxies the program puts in front of it.
QString AfxStyleName(const QStyle* pStyle);
