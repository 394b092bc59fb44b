# What the distribution scripts know of ELF files: glibc's own libraries, which every system
# of glibc 2.36 or newer has and which the folder must never carry, and readers of a file's
# dynamic section through binutils' readelf.

# The shared objects of glibc itself (Debian's libc6), by soname.
set(GLIBC_OWN_NAMES
    ld-linux-x86-64.so.2 libBrokenLocale.so.1 libanl.so.1 libc.so.6 libc_malloc_debug.so.0
    libdl.so.2 libm.so.6 libmvec.so.1 libnsl.so.1 libnss_compat.so.2 libnss_dns.so.2
    libnss_files.so.2 libnss_hesiod.so.2 libpthread.so.0 libresolv.so.2 librt.so.1
    libthread_db.so.1 libutil.so.1)
# The newest glibc the folder may ask for: Debian 12's.
set(GLIBC_OLDEST_SUPPORTED 2.36)

set(GLIBC_OWN_REGEXES)
foreach(name IN LISTS GLIBC_OWN_NAMES)
    string(REPLACE "." "\\." escaped "${name}")
    list(APPEND GLIBC_OWN_REGEXES "(^|/)${escaped}$")
endforeach()

# Sets ${out} to TRUE when the file starts with the ELF magic number.
function(elf_is_elf file out)
    set(${out} FALSE PARENT_SCOPE)
    if(IS_SYMLINK "${file}" OR IS_DIRECTORY "${file}")
        return()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        set(${out} TRUE PARENT_SCOPE)
    endif()
endfunction()

# Reads the NEEDED names and the RUNPATH (or RPATH) entries of an ELF file's dynamic section.
function(elf_dynamic file needed_out runpath_out)
    execute_process(COMMAND readelf --dynamic --wide "${file}" OUTPUT_VARIABLE dynamic
                    RESULT_VARIABLE result ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "readelf cannot read ${file}: ${error}")
    endif()
    string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" lines "${dynamic}")
    set(needed)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" name "${line}")
        list(APPEND needed "${name}")
    endforeach()
    string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*\\[[^]\n]*\\]" lines "${dynamic}")
    set(runpath)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" entries "${line}")
        string(REPLACE ":" ";" entries "${entries}")
        list(APPEND runpath ${entries})
    endforeach()
    set(${needed_out} "${needed}" PARENT_SCOPE)
    set(${runpath_out} "${runpath}" PARENT_SCOPE)
endfunction()

# Sets ${out} to the newest GLIBC_x.y symbol version the file asks for, or empty.
function(elf_newest_glibc file out)
    execute_process(COMMAND readelf --version-info --wide "${file}" OUTPUT_VARIABLE info
                    RESULT_VARIABLE result)
    set(newest "")
    string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" names "${info}")
    foreach(name IN LISTS names)
        string(REGEX REPLACE "Name: GLIBC_" "" version "${name}")
        if(newest STREQUAL "" OR version VERSION_GREATER newest)
            set(newest "${version}")
        endif()
    endforeach()
    set(${out} "${newest}" PARENT_SCOPE)
endfunction()
