#pragma once
#include <functional>
#include <vector>

// A grid the graph reads: z[ix][iy] = f(x[ix], y[iy]) on x = 0, 1, ... and y = 0, 1, ...; it owns
// the arrays, as a caller of the graph does.
struct tTestGrid {
    tTestGrid(int nx, int ny, const std::function<float(float, float)>& f) : X(nx), Y(ny), Rows(nx, std::vector<float>(ny))
    {
        for (int i = 0; i < nx; ++i)
            X[i] = static_cast<float>(i);
        for (int j = 0; j < ny; ++j)
            Y[j] = static_cast<float>(j);
        for (int i = 0; i < nx; ++i) {
            for (int j = 0; j < ny; ++j)
                Rows[i][j] = f(X[i], Y[j]);
            Z.push_back(Rows[i].data());
        }
    }
    int NX() const { return static_cast<int>(X.size()); }
    int NY() const { return static_cast<int>(Y.size()); }

    std::vector<float> X, Y;
    std::vector<std::vector<float>> Rows;
    std::vector<const float*> Z;
};
