/* Presses keys "from the keyboard" of a KWin session through org_kde_kwin_fake_input, which KWin
 * offers only to a program named in a desktop entry's X-KDE-Wayland-Interfaces:
 *   fake-keys ctrl+alt+s 1 ...
 * Each argument is one chord: its keys go down in order and come up in reverse. Keys are
 * modifiers (ctrl, alt, shift, super) and letters or digits, by their position on the keyboard. */
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input* fake;

static void global(
    void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener listener = { global, global_remove };

/* Linux input event codes of the keys a chord may name. */
static int code_of(const char* key)
{
    static const char* letters = "qwertyuiop";
    static const char* middle = "asdfghjkl";
    static const char* bottom = "zxcvbnm";
    if (strcmp(key, "ctrl") == 0)
        return 29;
    if (strcmp(key, "alt") == 0)
        return 56;
    if (strcmp(key, "shift") == 0)
        return 42;
    if (strcmp(key, "super") == 0)
        return 125;
    if (strcmp(key, "return") == 0)
        return 28;
    if (strlen(key) != 1)
        return -1;
    if (key[0] >= '1' && key[0] <= '9')
        return 2 + (key[0] - '1');
    if (key[0] == '0')
        return 11;
    const char* at;
    if ((at = strchr(letters, key[0])))
        return 16 + (int)(at - letters);
    if ((at = strchr(middle, key[0])))
        return 30 + (int)(at - middle);
    if ((at = strchr(bottom, key[0])))
        return 44 + (int)(at - bottom);
    return -1;
}

static void pause_ms(long ms)
{
    struct timespec t = { ms / 1000, (ms % 1000) * 1000000L };
    nanosleep(&t, NULL);
}

int main(int argc, char** argv)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fake-keys: no Wayland display\n");
        return 2;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, NULL);
    wl_display_roundtrip(display);
    if (!fake) {
        fprintf(stderr, "fake-keys: the compositor offers no org_kde_kwin_fake_input to this program\n");
        return 2;
    }
    org_kde_kwin_fake_input_authenticate(fake, "fake-keys", "test input");
    for (int i = 1; i < argc; ++i) {
        int codes[8];
        int count = 0;
        char chord[64];
        snprintf(chord, sizeof chord, "%s", argv[i]);
        for (char* key = strtok(chord, "+"); key && count < 8; key = strtok(NULL, "+")) {
            const int code = code_of(key);
            if (code < 0) {
                fprintf(stderr, "fake-keys: unknown key %s\n", key);
                return 2;
            }
            codes[count++] = code;
        }
        for (int k = 0; k < count; ++k) {
            org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)codes[k], 1);
            wl_display_roundtrip(display);
            pause_ms(20);
        }
        for (int k = count - 1; k >= 0; --k) {
            org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)codes[k], 0);
            wl_display_roundtrip(display);
            pause_ms(20);
        }
        pause_ms(60);
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
