#include "string_table.h"

namespace vorn::setup {
namespace {

struct Entry {
    int id;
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
    {1005, u"Change", u"更改"},
};

} // namespace

QString loadString(int id, Language language) {
    for (const Entry &e : kStrings) {
        if (e.id == id)
            return QString::fromUtf16(language == Language::Chinese ? e.chinese : e.english);
    }
    return {};
}

bool parseLanguage(const QString &code, Language &out) {
    if (code == QLatin1String("en")) {
        out = Language::English;
        return true;
    }
    if (code == QLatin1String("zh")) {
        out = Language::Chinese;
        return true;
    }
    return false;
}

} // namespace vorn::setup
