// SPDX-License-Identifier: MIT
#include "results/graph.h"

void graph_result_to_array(zval *return_value, int width, int height, librrd_list &texts)
{
    librrd_memory_guard(
        [&] {
            // Adds up what the code below allocates, before any of it is allocated: a change to
            // the arrays built there needs the same change here. Two texts weigh as a hashed array
            // of 3, a packed array of 2 and two strings.
            result_weight weight;
            weight.array(3, array_layout::hashed).keys("xsize", "ysize", "calcpr");
            if (texts.list != nullptr) {
                weight.array(texts.count, array_layout::packed);
                for (size_t i = 0; i < texts.count; ++i) {
                    weight.text(texts.list[i]);
                }
            }
            weight.reserve();
            array_init_size(return_value, 3);
            add_assoc_long_ex(return_value, "xsize", sizeof("xsize") - 1, width);
            add_assoc_long_ex(return_value, "ysize", sizeof("ysize") - 1, height);
            // No list gives a null calcpr; a list of zero texts gives an empty array.
            if (texts.list == nullptr) {
                add_assoc_null_ex(return_value, "calcpr", sizeof("calcpr") - 1);
                return;
            }
            zval calcpr;
            array_init_size(&calcpr, static_cast<uint32_t>(texts.count));
            for (size_t i = 0; i < texts.count; ++i) {
                add_next_index_string(&calcpr, texts.list[i]);
            }
            // The record takes over calcpr's only reference, so it is not released here.
            add_assoc_zval_ex(return_value, "calcpr", sizeof("calcpr") - 1, &calcpr);
        },
        [&] { texts.release(); });
}
