// Writes the sample medium's generated payload files into a folder:
//   records.mdb, calibration.mdb and archive/2025.mdb  testing-record databases
//                                                       (SQLCipher, password plorva)
//   vornsetting.tvo                                     settings file with a product
//                                                       record and two other records
//   fonts/VornSymbol.TTC                                a small font collection
// Usage: make_sample_data OUTPUT_FOLDER

#include <sqlcipher/sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

bool writeFile(const fs::path &path, const Bytes &bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void put16(Bytes &b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes &b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void put32be(Bytes &b, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void put16be(Bytes &b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

bool makeDatabase(const fs::path &path, const char *const *rows, int count) {
    fs::create_directories(path.parent_path());
    fs::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
    bool ok = sqlite3_key(db, "plorva", 6) == SQLITE_OK &&
              sqlite3_exec(db,
                           "CREATE TABLE records(id INTEGER PRIMARY KEY, specimen TEXT, "
                           "material TEXT, max_force_kn REAL, tested TEXT)",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < count; ++i)
        ok = sqlite3_exec(db, rows[i], nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Settings file: signature, format version 1, three records (a display record of
// type 2, the product record of type 0, a units record of type 4).
Bytes settingsFile() {
    Bytes b = {0x02, 0x6F, 0x76, 0x74};
    put32(b, 1);
    put32(b, 3);
    const std::string display = "font=VornSymbol;scale=1";
    put16(b, 2);
    put16(b, uint16_t(display.size()));
    b.insert(b.end(), display.begin(), display.end());
    Bytes product(232, 0);
    const std::string model = "VRD-50 universal testing machine";
    std::copy(model.begin(), model.end(), product.begin());
    put16(b, 0);
    put16(b, 232);
    b.insert(b.end(), product.begin(), product.end());
    const std::string units = "force=kN;length=mm";
    put16(b, 4);
    put16(b, uint16_t(units.size()));
    b.insert(b.end(), units.begin(), units.end());
    return b;
}

// A TrueType collection holding one minimal font: the collection header and one
// offset table with a 'name' table naming the face "VornSymbol".
Bytes fontCollection() {
    Bytes name;
    const std::u16string family = u"VornSymbol";
    put16be(name, 0);                           // format
    put16be(name, 1);                           // one record
    put16be(name, 6 + 12);                      // strings start
    put16be(name, 3);                           // Windows platform
    put16be(name, 1);                           // Unicode BMP
    put16be(name, 0x409);                       // English
    put16be(name, 1);                           // family name
    put16be(name, uint16_t(family.size() * 2)); // length
    put16be(name, 0);                           // offset
    for (char16_t c : family)
        put16be(name, uint16_t(c));
    Bytes b = {'t', 't', 'c', 'f'};
    put32be(b, 0x00010000);
    put32be(b, 1);
    put32be(b, 16); // the font's offset table follows the header
    put32be(b, 0x00010000);
    put16be(b, 1); // one table
    put16be(b, 16);
    put16be(b, 0);
    put16be(b, 0);
    b.insert(b.end(), {'n', 'a', 'm', 'e'});
    put32be(b, 0); // checksum (not checked by the installer)
    put32be(b, 16 + 12 + 16);
    put32be(b, uint32_t(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_data OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path out = argv[1];
    const char *const records[] = {
        "INSERT INTO records VALUES(1,'T-0001','Q235 steel',48.6,'2025-03-04')",
        "INSERT INTO records VALUES(2,'T-0002','6061 aluminium',21.3,'2025-03-04')",
        "INSERT INTO records VALUES(3,'T-0003','H62 brass',30.9,'2025-03-05')",
    };
    const char *const calibration[] = {
        "INSERT INTO records VALUES(1,'CAL-50kN','load cell',50.0,'2025-01-10')",
    };
    const char *const archive[] = {
        "INSERT INTO records VALUES(1,'A-0100','45 steel',61.2,'2025-06-30')",
        "INSERT INTO records VALUES(2,'A-0101','45 steel',60.8,'2025-06-30')",
    };
    const bool ok = makeDatabase(out / "data" / "records.mdb", records, 3) &&
                    makeDatabase(out / "data" / "calibration.mdb", calibration, 1) &&
                    makeDatabase(out / "data" / "archive" / "2025.mdb", archive, 2) &&
                    writeFile(out / "vornsetting.tvo", settingsFile()) &&
                    writeFile(out / "fonts" / "VornSymbol.TTC", fontCollection());
    if (!ok) {
        std::fprintf(stderr, "make_sample_data: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
