// SPDX-License-Identifier: MIT
// rrd_fetch: a file's stored series, one array per data source mapping timestamps to values.
#include "functions/parameters.h"
#include "results/series.h"
#include "module/librrd_call.h"
#include "module/librrd_memory.h"

namespace {

// The result: four entries, and under "data" one array per named source.
void fetch_weigh(const series_result &fetched, const series_frame &frame)
{
    result_weight weight;
    weight.array(4, array_layout::hashed);
    if (fetched.values.values != nullptr && fetched.labels.list != nullptr && fetched.count != 0) {
        weight.array(fetched.count, array_layout::hashed);
        series_arrays_weigh(weight, frame, fetched.count);
        for (size_t source = 0; source < fetched.count; ++source) {
            weight.text(fetched.labels.list[source]);
        }
    }
    weight.reserve();
}

void fetch_to_array(series_result &fetched, zval *return_value)
{
    const series_frame frame = series_frame_of(fetched.start, fetched.end, fetched.step);
    fetch_weigh(fetched, frame);
    HashTable *result =
        series_record_init(return_value, static_cast<zend_long>(fetched.start),
                           static_cast<zend_long>(fetched.end), librrd_count_to_long(fetched.step));
    zval data{}; // zeroed: copying a null copies its whole value
    if (fetched.values.values == nullptr || fetched.labels.list == nullptr || fetched.count == 0) {
        ZVAL_NULL(&data);
        record_add(result, result_key.data, &data);
        return;
    }
    array_init_size(&data, static_cast<uint32_t>(fetched.count));
    series_arrays_build(frame, fetched.values.values, fetched.count, [&](size_t source, zval *series) {
        const char *name = fetched.labels.list[source];
        if (name == nullptr) {
            zval_ptr_dtor(series); // a source without a name has no key to land under
            return;
        }
        add_assoc_zval_ex(&data, name, strlen(name), series);
    });
    record_add(result, result_key.data, &data);
}

} // namespace

PHP_FUNCTION(rrd_fetch)
{
    char *file;
    zval *options;
    if (!parameters_file_options(INTERNAL_FUNCTION_PARAM_PASSTHRU, &file, &options)) {
        return;
    }

    series_result fetched;
    auto outcome = arg_vector_call(caller::function, "fetch", file, options, [&](int argc, char **argv) {
        char **names = nullptr;
        rrd_value_t *values = nullptr;
        int result = rrd_fetch(argc, librrd_args(argv), &fetched.start, &fetched.end, &fetched.step,
                               &fetched.count, &names, &values);
        if (result != -1) {
            fetched.adopt(names, values);
        }
        return result == 0;
    });
    if (outcome != librrd_outcome::succeeded) {
        RETURN_FALSE;
    }
    librrd_memory_guard([&] { fetch_to_array(fetched, return_value); }, [&] { fetched.release(); });
}
