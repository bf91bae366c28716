/*
 * Backs a temporary program folder that is handed to this process through ZEB_HOME or to a child
 * through a copied environment. Only Export changes this process, and the destructor unsets the
 * variable only after an Export.
 */
#include "ProgramHome.h"

#include <cstdlib>

namespace zeb::test {

TProgramHome::~TProgramHome()
{
    if (m_exported)
        ::unsetenv("ZEB_HOME");
}

std::string TProgramHome::File(const std::string& Name) const
{
    return (m_dir.path() + "/" + QString::fromStdString(Name)).toStdString();
}

void TProgramHome::Export()
{
    ::setenv("ZEB_HOME", m_dir.path().toLocal8Bit().constData(), 1);
    m_exported = true;
}

QProcessEnvironment TProgramHome::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEB_HOME", m_dir.path());
    return env;
}

} // namespace zeb::test
