/* Presses keys "from the keyboard" of a KWin session through org_kde_kwin_fake_input, which KWin
 * offers only to a program named in a desktop entry's X-KDE-Wayland-Interfaces:
 *   fake-keys ctrl+alt+s 1 ...
 * Each argument is one chord: its keys go down in order and come up in reverse. Keys are
 * modifiers (ctrl, alt, shift, super), return, backspace, and letters or digits, by their position
 * on the keyboard.
 *   fake-keys --every 40 [--count 100] nwlt
 * types as a person keeps typing: the letters in turn, one every 40 ms, each held for half of that,
 * until the count is reached or the program is stopped (SIGTERM or SIGINT: the key held then comes
 * up first). The text may hold words as a person writes them: spaces, commas and full stops, a
 * capital (typed with Shift), a line feed (Return), a backspace character (Backspace), and a
 * letter after "^" typed with Ctrl. On the way out it prints "typed <keys>". */
#include "fake-input-client-protocol.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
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
    if (strcmp(key, "backspace") == 0)
        return 14;
    if (strcmp(key, "space") == 0)
        return 57;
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

static volatile sig_atomic_t stopping;

static void stop(int signal_number)
{
    (void)signal_number;
    stopping = 1;
}

/* Sleeps until `at` on the monotonic clock; false when a stop came first. */
static int sleep_until(const struct timespec* at)
{
    while (!stopping) {
        const int failed = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, at, NULL);
        if (failed == 0)
            return 1;
        if (failed != EINTR)
            return 0;
    }
    return 0;
}

static struct timespec after(struct timespec start, long ms)
{
    start.tv_sec += ms / 1000;
    start.tv_nsec += (ms % 1000) * 1000000L;
    if (start.tv_nsec >= 1000000000L) {
        start.tv_sec += 1;
        start.tv_nsec -= 1000000000L;
    }
    return start;
}

/* The key a character of typed text is made with, and whether Shift goes with it; -1 for none. */
static int code_of_character(char c, int* shifted)
{
    *shifted = 0;
    switch (c) {
    case ' ':
        return 57;
    case '\n':
        return 28;
    case '\b':
        return 14;
    case ',':
        return 51;
    case '.':
        return 52;
    default:
        break;
    }
    if (c >= 'A' && c <= 'Z') {
        *shifted = 1;
        c = (char)(c - 'A' + 'a');
    }
    const char key[2] = { c, 0 };
    return code_of(key);
}

/* Key i goes down at start + i * every and comes up half an interval later, on a steady beat
 * however long the compositor takes to answer. */
static int type_steadily(struct wl_display* display, long every, long count, const char* letters)
{
    static int codes[4096];
    static int shifts[4096];
    static int ctrls[4096];
    int kinds = 0;
    for (const char* c = letters; *c && kinds < 4096; ++c) {
        ctrls[kinds] = *c == '^' && c[1];
        if (ctrls[kinds])
            ++c;
        if ((codes[kinds] = code_of_character(*c, &shifts[kinds])) < 0) {
            fprintf(stderr, "fake-keys: unknown key %c\n", *c);
            return 2;
        }
        ++kinds;
    }
    if (every < 2 || kinds == 0) {
        fprintf(stderr, "fake-keys: --every needs an interval of 2 ms or more and letters\n");
        return 2;
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);

    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    long typed = 0;
    for (long i = 0; (count <= 0 || i < count) && !stopping; ++i) {
        const struct timespec down = after(start, i * every);
        const struct timespec up = after(start, i * every + every / 2);
        if (!sleep_until(&down))
            break;
        const uint32_t code = (uint32_t)codes[i % kinds];
        const int shifted = shifts[i % kinds];
        const int ctrl = ctrls[i % kinds];
        if (ctrl)
            org_kde_kwin_fake_input_keyboard_key(fake, 29, 1);
        if (shifted)
            org_kde_kwin_fake_input_keyboard_key(fake, 42, 1);
        org_kde_kwin_fake_input_keyboard_key(fake, code, 1);
        wl_display_flush(display);
        sleep_until(&up);
        org_kde_kwin_fake_input_keyboard_key(fake, code, 0);
        if (shifted)
            org_kde_kwin_fake_input_keyboard_key(fake, 42, 0);
        if (ctrl)
            org_kde_kwin_fake_input_keyboard_key(fake, 29, 0);
        wl_display_flush(display);
        ++typed;
    }
    wl_display_roundtrip(display);
    printf("typed %ld\n", typed);
    fflush(stdout);
    return 0;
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
    if (argc >= 4 && strcmp(argv[1], "--every") == 0) {
        const long every = atol(argv[2]);
        long count = 0;
        int next = 3;
        if (argc >= 6 && strcmp(argv[3], "--count") == 0) {
            count = atol(argv[4]);
            next = 5;
        }
        if (next != argc - 1) {
            fprintf(stderr, "usage: fake-keys --every <ms> [--count <keys>] <letters>\n");
            return 2;
        }
        const int status = type_steadily(display, every, count, argv[next]);
        wl_display_disconnect(display);
        return status;
    }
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
