/* Long stability runs of one amplifier LSTM document (60 s at 96 kHz per case is too slow in
   numpy). Reads the weights as raw float32 from the file stability.py writes, runs every case
   from zero state and prints one line per case: name, finite flag, max |out|, max |out| in the
   last second.  Build: cc -O3 -ffast-math -fno-finite-math-only -o stability stability.c -lm */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static float clipper (float v)
{
    v *= powf (10.0f, -1.5f / 20.0f);
    float u = v * 0.93333334f;
    u = u < -1.0f ? -1.0f : (u > 1.0f ? 1.0f : u);
    float u15 = powf (u, 15.0f);
    return (u - u15 * 0.06666667f) * 1.0714285f * powf (10.0f, 1.0f / 20.0f);
}

int main (int argc, char** argv)
{
    if (argc < 6)
    {
        fprintf (stderr, "usage: stability weights.bin hidden seconds gainMinDb gainMaxDb [case]\n");
        return 2;
    }
    const int H = atoi (argv[2]);
    const double seconds = atof (argv[3]);
    const float gmin = (float) atof (argv[4]), gmax = (float) atof (argv[5]);
    const int G = 4 * H;
    float* wih = malloc (sizeof (float) * G * 2);
    float* whh = malloc (sizeof (float) * G * H);
    float* b = malloc (sizeof (float) * G);
    float* wo = malloc (sizeof (float) * H);
    float bo;
    FILE* f = fopen (argv[1], "rb");
    if (! f || fread (wih, sizeof (float), G * 2, f) != (size_t) G * 2 || fread (whh, sizeof (float), G * H, f) != (size_t) G * H
        || fread (b, sizeof (float), G, f) != (size_t) G || fread (wo, sizeof (float), H, f) != (size_t) H
        || fread (&bo, sizeof (float), 1, f) != 1)
    {
        fprintf (stderr, "cannot read weights\n");
        return 2;
    }
    fclose (f);

    const long N = (long) (seconds * 96000.0);
    /* cases: 0 silence, 1 full scale; knob: constant 0, 0.5, 1, or a 0->1->0 sweep (3 cycles) */
    const char* inputs[] = { "silence", "full_scale" };
    const char* knobs[] = { "k0.0", "k0.5", "k1.0", "sweep" };
    float* h = calloc (H, sizeof (float));
    float* c = calloc (H, sizeof (float));
    float* z = malloc (sizeof (float) * G);
    const int onlyCase = argc > 6 ? atoi (argv[6]) : -1;
    /* transposed recurrent kernel, [unit][4H], so the per-step update is a run of saxpys */
    float* whhT = malloc (sizeof (float) * G * H);
    for (int j = 0; j < G; ++j)
        for (int i = 0; i < H; ++i)
            whhT[(long) i * G + j] = whh[(long) j * H + i];
    float* wx = malloc (sizeof (float) * G);
    float* wk = malloc (sizeof (float) * G);
    for (int j = 0; j < G; ++j)
    {
        wx[j] = wih[j * 2];
        wk[j] = wih[j * 2 + 1];
    }
    for (int in = 0; in < 2; ++in)
        for (int kn = 0; kn < 4; ++kn)
        {
            if (onlyCase >= 0 && onlyCase != in * 4 + kn)
                continue;
            memset (h, 0, sizeof (float) * H);
            memset (c, 0, sizeof (float) * H);
            int finite = 1;
            float peak = 0.0f, lastPeak = 0.0f;
            for (long n = 0; n < N; ++n)
            {
                const double t = (double) n / 96000.0;
                float k = kn == 0 ? 0.0f : kn == 1 ? 0.5f : kn == 2 ? 1.0f
                                                                    : (float) (0.5 - 0.5 * cos (2.0 * M_PI * t / seconds * 3.0));
                float gain = powf (10.0f, (gmin + k * (gmax - gmin)) / 20.0f);
                float x = in == 0 ? 0.0f : clipper ((float) (4.0 * sin (2.0 * M_PI * 110.0 * t))) * gain;
                for (int j = 0; j < G; ++j)
                    z[j] = b[j] + wx[j] * x + wk[j] * k;
                for (int i = 0; i < H; ++i)
                {
                    const float hi = h[i];
                    const float* row = whhT + (long) i * G;
                    for (int j = 0; j < G; ++j)
                        z[j] += row[j] * hi;
                }
                for (int j = 0; j < G; ++j)
                    z[j] = (j >= 2 * H && j < 3 * H) ? tanhf (z[j]) : 1.0f / (1.0f + expf (-z[j]));
                float y = bo;
                for (int i = 0; i < H; ++i)
                {
                    c[i] = z[H + i] * c[i] + z[i] * z[2 * H + i];
                    h[i] = z[3 * H + i] * tanhf (c[i]);
                    y += wo[i] * h[i];
                }
                if (! isfinite (y))
                    finite = 0;
                float a = fabsf (y);
                if (a > peak || a != a)
                    peak = a;
                if (n >= N - 96000 && a > lastPeak)
                    lastPeak = a;
            }
            printf ("%s_%s %d %.6g %.6g\n", inputs[in], knobs[kn], finite, peak, lastPeak);
            fflush (stdout);
        }
    return 0;
}
