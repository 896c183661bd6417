/*
 * Holds every text the installer shows, in English and Simplified Chinese, keyed by the numeric
 * ids of StringId, and turns a --lang code into a Language. A caller first settles the language
 * (parseLanguage for the command line, or the platform's answer). It then fetches each text with
 * loadString, passing that same language for the whole run. Lookup is by id value, not by
 * position, so rows may stay in any order and skip numbers. The header's enum and this table must
 * carry the same ids for a text to be found.
 */
#include "string_table.h"

namespace vorn::setup {
namespace {

// One row of the table: an id that matches a StringId value and two null-terminated UTF-16
// literals with static storage, so the pointers stay valid for the whole program.
struct Entry {
    int id;
    // Both columns are read up to their terminating zero; a text may hold placeholders such as %1
    // and %2, which callers fill in, and '\n' line breaks.
    const char16_t *english;
    const char16_t *chinese;
};

// Blanks inside the texts (doubled, leading and trailing) belong to them.
constexpr Entry kStrings[] = {
    {137, u"Company：", u"公司名称："},
    {138, u"license_en.txt", u"license.txt"},
    {139, u"Next", u"下一步"},
    {140, u"Prev", u"上一步"},
    {141, u"Cancel", u"取消"},
    {142, u"Orvane Testing Instrument Co., Ltd.", u"Orvane检测仪器有限公司"},
    {143, u"Email：", u"邮箱地址："},
    {144, u"Tel：", u"电话号码："},
    {145, u"Software will be installed to:", u"软件将安装在以下目录:"},
    {146, u"I agress the terms in the license agreement", u"我同意以上的授权协议"},
    {147, u"I do not accept the terms in the license agreement", u"我不同意以上的授权协议"},
    {148, u"Welcome  to the software installation! To continue click Next.",
     u"欢迎使用我公司试验机产品"},
    {149, u"Disk space required:            200M ", u"软件空间:            200M "},
    {150, u"    Please select the folder where the software are to be installed!",
     u"    安装程序将软件安装到下面的文件夹中,如果要安装到不同的文件夹选择\"更改\"按钮!"},
    {151, u"Install", u"安装"},
    {152, u"Status:", u"安装状态:"},
    {153, u"This infomation for feedback, Input this infomation again?",
     u"请填写用于售后技术支持的必要信息，如果不填\n则无法通过Internet与我公司取得联系\n是否重新填写"
     u"？"},
    {154, u"English", u"中文"},
    {155,
     u"Database file %s already exist,\n\nIf replace this file, Test record will lose, Replace it?",
     u"数据库%s已经存在，\n\n如果覆盖此文件，试验记录将全部丢失，是否覆盖？"},
    {156, u"Finish", u"完成"},
    {157, u"Software has been  installed on your computer, \n\nClick Finish to close setup program",
     u"本软件已经安装完成，\n\n单击完成按钮关闭安装程序！"},
    {158, u"Please wait while the setup  installs the software \nThis may take several minutes.",
     u"安装程序正在安装软件，请稍候！ \n这可能需要一些时间。"},
    {159, u"Now...", u"正在... ..."},
    {160, u"Yes", u"是"},
    {161, u"No", u"否"},
    {162, u"Yes to all", u"全是"},
    {163, u"No to all", u"全否"},
    {164, u"Setup not finish, exit now?", u"安装尚未完成，是否退出？"},
    {165, u"not enough disk space in %1: %2 needed, %3 available",
     u"%1 所在的磁盘空间不足：需要 %2，可用 %3"},
    {166,
     u"The installation cannot start: %1.\n\nChoose another folder, or free some disk space, "
     u"then press Install again.",
     u"无法开始安装：%1。\n\n请选择其他文件夹，或释放磁盘空间后再单击“安装”。"},
    {167, u"%1 cannot be replaced: %2", u"无法替换 %1：%2"},
    {168,
     u"The software has not been installed, and nothing of it was kept.\n\nClick Finish to "
     u"close setup program",
     u"本软件没有安装，也没有保留任何内容。\n\n单击完成按钮关闭安装程序！"},
    {1005, u"Change", u"更改"},

    // The uninstall.
    {400, u"Remove %1 from %2?\nThe testing-record databases and the settings file are kept.",
     u"要从 %2 卸载 %1 吗？\n试验记录数据库和设置文件将被保留。"},
    {401,
     u"Remove %1 from %2?\nThe testing-record databases and the settings file are removed "
     u"too.",
     u"要从 %2 卸载 %1 吗？\n试验记录数据库和设置文件也将被删除。"},
    {402, u"The product was removed.", u"卸载完成。"},
    {403, u"These were not removed or restored:", u"以下内容未能删除或恢复："},
    {404, u"Kept:", u"保留："},
    {405, u"uninstalling %1 from %2", u"正在从 %2 卸载 %1"},
    {406, u"uninstall complete", u"卸载完成"},
    {407, u"uninstall finished; %1 thing(s) not removed or restored",
     u"卸载结束，有 %1 项未能删除或恢复"},
    {408, u"no installation of the product is registered; name it with --dir DIR",
     u"没有登记该产品的安装；请用 --dir DIR 指定安装文件夹"},
    {409,
     u"no install record in %1 (nothing is installed there, or it was uninstalled already): %2",
     u"%1 中没有安装记录（该处没有安装，或已经卸载）：%2"},
    {410, u"the install record in %1 belongs to the installation in %2; nothing was changed",
     u"%1 中的安装记录属于 %2 中的安装；没有做任何更改"},
    {411, u"refused %1: %2", u"拒绝处理 %1：%2"},
    {412, u"already gone: %1", u"已不存在：%1"},
    {413, u"kept %1 (%2)", u"保留 %1（%2）"},
    {414, u"removed %1", u"已删除 %1"},
    {415, u"could not remove %1: %2", u"无法删除 %1：%2"},
    {416, u"refused to restore %1 from %2: %3", u"拒绝从 %2 恢复 %1：%3"},
    {417, u"no kept copy of the earlier %1 is left", u"原来的 %1 已没有保存的副本"},
    {418, u"restored %1", u"已恢复 %1"},
    {419, u"could not restore %1: %2", u"无法恢复 %1：%2"},
    {420, u"restored the value %1", u"已恢复注册表值 %1"},
    {421, u"removed the value %1", u"已删除注册表值 %1"},
    {422, u"could not change the value %1", u"无法更改注册表值 %1"},
    {423, u"removed the key %1", u"已删除注册表项 %1"},
    {424, u"could not remove the key %1", u"无法删除注册表项 %1"},
    {425, u"the registry store cannot be opened; its entries stay",
     u"无法打开注册表存储，其中的项目保持不变"},
    {426, u"removed the folder %1", u"已删除文件夹 %1"},
    {427, u"could not remove the folder %1: %2", u"无法删除文件夹 %1：%2"},
    {428, u"refused the folder %1: %2", u"拒绝处理文件夹 %1：%2"},
    {429, u"%1 (%2)", u"%1（%2）"},
    {430, u"user data", u"用户数据"},
    {431, u"changed since the installation", u"安装后已被修改"},
    {432, u"another installed product uses it too", u"另一个已安装的产品也在使用"},
    {433, u"the earlier %1", u"原来的 %1"},
    {434, u"it holds values or keys of others", u"其中还有其他的值或子项"},
    {435, u"it still holds files that stay", u"其中还有保留的文件"},
    {436, u"set again since the installation", u"安装后已被重新设置"},
    {440, u"not a plain absolute file path", u"不是普通的绝对文件路径"},
    {441, u"outside what the installation created (a file belongs in %1)",
     u"不在安装所创建的范围内（文件应在 %1 中）"},
    {442, u"outside what the installation created (a font belongs in %1)",
     u"不在安装所创建的范围内（字体应在 %1 中）"},
    {443, u"outside what the installation created (a module belongs in %1)",
     u"不在安装所创建的范围内（模块应在 %1 中）"},
    {444, u"outside what the installation created (a launcher belongs in %1 or %2)",
     u"不在安装所创建的范围内（启动器应在 %1 或 %2 中）"},
    {445, u"a symbolic link lies on its way", u"路径上有符号链接"},
    {446, u"not a plain absolute folder path", u"不是普通的绝对文件夹路径"},
    {447, u"never removed by an uninstall", u"卸载从不删除这里"},
    {448, u"not a folder any more", u"已不再是文件夹"},
    {449, u"outside what the installation created", u"不在安装所创建的范围内"},
    {450, u"not a copy kept by an installation", u"不是安装时保存的副本"},
    {451, u"restored the key %1", u"已恢复注册表项 %1"},
    {452, u"could not restore the key %1", u"无法恢复注册表项 %1"},
    {453, u"its folder %1 is missing and could not be made again (%2)",
     u"其所在的文件夹 %1 已不存在，且无法重新创建（%2）"},
    {454, u"the next run of setup tries once more to finish the uninstall",
     u"下次运行 setup 时将再次尝试完成卸载"},
};

} // namespace

// Scans the table from the top on every call, so the cost grows with the number of rows. The first
// row whose id matches wins, so a duplicated id would hide its later row. Example: loadString(139,
// Language::Chinese) returns the Chinese column of row 139, and any other language value gets the
// English column.
QString loadString(int id, Language language) {
    for (const Entry &e : kStrings) {
        // QString::fromUtf16 copies the literal, so the returned text does not share storage with
        // the table.
        if (e.id == id)
            return QString::fromUtf16(language == Language::Chinese ? e.chinese : e.english);
    }
    // An id with no row, such as 169 or 0, yields an empty QString rather than an error; a caller
    // that shows it displays nothing.
    return {};
}

// Compares exactly and case-sensitively: only the two lowercase codes are accepted, so "EN",
// "zh-CN" or an empty string return false.
bool parseLanguage(const QString &code, Language &out) {
    if (code == QLatin1String("en")) {
        out = Language::English;
        return true;
    }
    // Chinese here selects the Simplified Chinese column of the table.
    if (code == QLatin1String("zh")) {
        out = Language::Chinese;
        return true;
    }
    // On failure `out` is left as it was, so a caller keeps whatever language it had set before
    // the call.
    return false;
}

} // namespace vorn::setup
