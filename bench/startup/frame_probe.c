/* Starts a program on the X display named by DISPLAY and measures, from the exec:
     - the time until the window first shows content: text or figures, seen as dark pixels in
       the centred 1180 x 800 rectangle where the window opens (a blank window, or one with
       only its light background painted, has none),
     - the resident memory of the program and every process below it at the sample time,
     - the processor time they used until then, and how it splits: the program itself, its web
       process (until the first frame and after it; by thread: the main thread, the script
       compilers, the garbage collector's helpers and every other thread), its network process
       and anything else below it,
     - the processor time they use in an idle stretch after it, with nobody touching the
       window.
   Then ends the whole process tree. Prints one line:
     first_frame_ms=N rss_kb=N cpu_ms=N ui_ms=N web_ms=N web_frame_ms=N web_main_ms=N
     web_jit_ms=N web_gc_ms=N web_other_ms=N net_ms=N rest_ms=N idle_cpu_ms=N
   Usage: frame_probe <sample-ms> <idle-from-ms> <idle-to-ms> <give-up-ms> <program> [arguments...]
   (the idle stretch starts no earlier than the sample) */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { window_w = 1180, window_h = 800, stride = 2, min_dark = 60, max_pids = 512 };

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* Pixels darker than mid grey inside the window's rectangle, on every second row and column. */
static int dark_pixels(Display *d, Window root, int screen_w, int screen_h) {
    const int x0 = (screen_w - window_w) / 2, y0 = (screen_h - window_h) / 2;
    XImage *img = XGetImage(d, root, x0, y0, window_w, window_h, AllPlanes, ZPixmap);
    if (!img) return 0;
    int n = 0;
    for (int y = 0; y < window_h; y += stride) {
        for (int x = 0; x < window_w; x += stride) {
            const unsigned long p = XGetPixel(img, x, y);
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            n += (r * 299 + g * 587 + b * 114) / 1000 < 110;
        }
    }
    XDestroyImage(img);
    return n;
}

static int parent_of(int pid) {
    char path[64], buf[512];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE *f = fopen(path, "r");
    if (!f) return -1;
    size_t len = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[len] = 0;
    char *end = strrchr(buf, ')');
    int ppid = -1;
    if (end) sscanf(end + 2, "%*c %d", &ppid);
    return ppid;
}

/* The program and every process below it. */
static int tree(int root, int *pids) {
    int n = 0;
    pids[n++] = root;
    for (int grew = 1; grew;) {
        grew = 0;
        DIR *dir = opendir("/proc");
        struct dirent *e;
        while (dir && (e = readdir(dir)) && n < max_pids) {
            int pid = atoi(e->d_name);
            if (pid <= 0) continue;
            int known = 0;
            for (int i = 0; i < n; i++) known |= pids[i] == pid;
            if (known) continue;
            int ppid = parent_of(pid);
            for (int i = 0; i < n && !known; i++) known = pids[i] == ppid;
            if (known) {
                pids[n++] = pid;
                grew = 1;
            }
        }
        if (dir) closedir(dir);
    }
    return n;
}

static void usage_of(int pid, long *rss_kb, long *cpu_ticks) {
    char path[64], buf[1024];
    snprintf(path, sizeof path, "/proc/%d/status", pid);
    FILE *f = fopen(path, "r");
    while (f && fgets(buf, sizeof buf, f)) {
        long kb;
        if (sscanf(buf, "VmRSS: %ld kB", &kb) == 1) *rss_kb += kb;
    }
    if (f) fclose(f);
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    f = fopen(path, "r");
    if (!f) return;
    size_t len = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[len] = 0;
    char *end = strrchr(buf, ')');
    unsigned long ut = 0, st = 0;
    if (end && sscanf(end + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &ut, &st) == 2)
        *cpu_ticks += (long)(ut + st);
}

static void comm_of(const char *path, char *out, size_t size) {
    out[0] = 0;
    FILE *f = fopen(path, "r");
    if (!f) return;
    if (fgets(out, (int)size, f)) out[strcspn(out, "\n")] = 0;
    fclose(f);
}

static long ticks_of(const char *stat_path) {
    char buf[1024];
    FILE *f = fopen(stat_path, "r");
    if (!f) return 0;
    size_t len = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[len] = 0;
    char *end = strrchr(buf, ')');
    unsigned long ut = 0, st = 0;
    if (end && sscanf(end + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &ut, &st) == 2) return (long)(ut + st);
    return 0;
}

/* Processor ticks of the tree, by process and, for the web process, by thread. */
struct split {
    long ui, web, web_main, web_jit, web_gc, web_other, net, rest;
};

static void split_of(const int *pids, int n, struct split *s) {
    memset(s, 0, sizeof *s);
    for (int i = 0; i < n; i++) {
        char path[96], comm[64];
        snprintf(path, sizeof path, "/proc/%d/comm", pids[i]);
        comm_of(path, comm, sizeof comm);
        snprintf(path, sizeof path, "/proc/%d/stat", pids[i]);
        const long ticks = ticks_of(path);
        if (i == 0) s->ui += ticks;
        else if (strcmp(comm, "WebKitNetworkPr") == 0) s->net += ticks;
        else if (strcmp(comm, "WebKitWebProces") != 0) s->rest += ticks;
        else {
            s->web += ticks;
            snprintf(path, sizeof path, "/proc/%d/task", pids[i]);
            DIR *dir = opendir(path);
            struct dirent *e;
            while (dir && (e = readdir(dir))) {
                const int tid = atoi(e->d_name);
                if (tid <= 0) continue;
                char tpath[128], tcomm[64];
                snprintf(tpath, sizeof tpath, "/proc/%d/task/%d/comm", pids[i], tid);
                comm_of(tpath, tcomm, sizeof tcomm);
                snprintf(tpath, sizeof tpath, "/proc/%d/task/%d/stat", pids[i], tid);
                const long t = ticks_of(tpath);
                if (tid == pids[i]) s->web_main += t;
                else if (strstr(tcomm, "JIT")) s->web_jit += t;
                else if (strstr(tcomm, "Heap")) s->web_gc += t;
                else s->web_other += t;
            }
            if (dir) closedir(dir);
        }
    }
}

/* Processor ticks of the program's whole tree, read once `at_ms` after `start` has passed. */
static long tree_ticks_at(int root, int *pids, double start, double at_ms) {
    while (now_ms() - start < at_ms) usleep(2000);
    long rss_kb = 0, ticks = 0;
    const int n = tree(root, pids);
    for (int i = 0; i < n; i++) usage_of(pids[i], &rss_kb, &ticks);
    return ticks;
}

int main(int argc, char **argv) {
    if (argc < 6) {
        fprintf(stderr, "usage: frame_probe <sample-ms> <idle-from-ms> <idle-to-ms> <give-up-ms> "
                        "<program> [arguments...]\n");
        return 2;
    }
    const double sample_ms = atof(argv[1]), idle_from_ms = atof(argv[2]), idle_to_ms = atof(argv[3]),
                 give_up_ms = atof(argv[4]);
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "frame_probe: cannot open display\n");
        return 2;
    }
    Window root = DefaultRootWindow(d);
    const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));

    const double start = now_ms();
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    setpgid(child, child);

    int pids[max_pids];
    double first = -1;
    struct split at_frame = {0};
    while (first < 0 && now_ms() - start < give_up_ms) {
        if (dark_pixels(d, root, w, h) >= min_dark) {
            first = now_ms() - start;
            split_of(pids, tree(child, pids), &at_frame);
        } else {
            usleep(2000);
        }
    }
    while (now_ms() - start < sample_ms) usleep(2000);

    const int n = tree(child, pids);
    long rss_kb = 0, ticks = 0;
    for (int i = 0; i < n; i++) usage_of(pids[i], &rss_kb, &ticks);
    struct split at_end;
    split_of(pids, n, &at_end);
    const long hz = sysconf(_SC_CLK_TCK);
#define MS(t) ((t) * 1000 / hz)
    const long cpu_ms = MS(ticks);

    // Processes that start in the idle stretch count from their start, those that end in it drop out.
    const long idle_start = tree_ticks_at(child, pids, start, idle_from_ms);
    const long idle_cpu_ms = MS(tree_ticks_at(child, pids, start, idle_to_ms) - idle_start);
    const int m = tree(child, pids);

    for (int i = 0; i < m; i++) kill(pids[i], SIGKILL);
    kill(-child, SIGKILL);
    waitpid(child, NULL, 0);
    XCloseDisplay(d);
    printf("first_frame_ms=%.1f rss_kb=%ld cpu_ms=%ld ui_ms=%ld web_ms=%ld web_frame_ms=%ld web_main_ms=%ld "
           "web_jit_ms=%ld web_gc_ms=%ld web_other_ms=%ld net_ms=%ld rest_ms=%ld idle_cpu_ms=%ld\n",
           first, rss_kb, cpu_ms, MS(at_end.ui), MS(at_end.web), MS(at_frame.web), MS(at_end.web_main),
           MS(at_end.web_jit), MS(at_end.web_gc), MS(at_end.web_other), MS(at_end.net), MS(at_end.rest),
           idle_cpu_ms);
    return first < 0 ? 1 : 0;
}
