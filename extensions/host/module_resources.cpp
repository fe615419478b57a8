// The string table every extension module carries: entry 100 and entry 101.
// The modules never read it; it is there for the tools that list a module's
// resources. On Windows the same table is module_resources.rc; elsewhere the
// entries sit in their own section, one "<id><TAB><text>" string each, so
// `readelf -p .rsrc_strings <module>` lists them.
[[gnu::section(".rsrc_strings"), gnu::used]] static const char
    kStringTable[] = "100\tMATLAB R11 native\0"
                     "101\tnot inlined";
