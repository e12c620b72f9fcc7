// The entry points of the plug-in file: the metadata query and the instance
// of the one root object (kept in a guarded pointer: one root per process,
// a new one only after the last was deleted), both taken from the root's
// own plug-in declaration. They are the only symbols the module exports.

#include <QObject>
#include <QtPlugin>

const QStaticPlugin qt_static_plugin_Pultex2Interface();

extern "C" Q_DECL_EXPORT const char* qt_plugin_query_metadata()
{
    return static_cast<const char*>(qt_static_plugin_Pultex2Interface().rawMetaData());
}

extern "C" Q_DECL_EXPORT QObject* qt_plugin_instance()
{
    return qt_static_plugin_Pultex2Interface().instance();
}
